/*
 * Checks the ambient occlusion pass from its sample kernel through its constant block to the drawn
 * image. The kernel comes from the shared random generator, so tests that depend on its values
 * seed that generator before the kernel is made. The image test sets the pass's output against the
 * "Lighting" output it read, at the same floor points.
 */
#include "game/presentation/SSAO.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/math/Math.h"
#include "engine/foundation/math/Random.h"
#include "tests/game/presentation/LightingFixture.h"

namespace Quillmoor::Test {
namespace {

class SSAOTest : public LightingFixture {
protected:
    void SetUp() override {
        LightingFixture::SetUp();
        // No test here makes a light, so this ambient colour is what lights the scene. It is set
        // before a test makes its camera.
        ambient_ = Talvek::Color(0.8f, 0.8f, 0.8f, 1);
    }
    // Searches the main camera's chain, so makeCamera has to come first.
    SSAO* pass() const {
        Talvek::Camera* camera = Talvek::CameraSystem::MainCamera().GraphicsCamera();
        return dynamic_cast<SSAO*>(camera->CompositorChain()->GetCompositor(SSAO::Name));
    }
    Talvek::RenderTarget* lit() const {
        return Talvek::CameraSystem::MainCamera().GraphicsCamera()->CompositorChain()->Compositors()[0]->Output();
    }
};

TEST(SSAOKernelTest, SamplesAreDrawnZYXFromTheSharedGeneratorAndGrowFromATenthToAlmostOne) {
    Talvek::Random::Shared().Seed(1234);
    const SSAO::Kernel kernel = SSAO::MakeKernel();
    // The same seed restarts the sequence, so the three draws below repeat those behind the
    // kernel's first sample.
    Talvek::Random::Shared().Seed(1234);
    // The order of these declarators matters: they are initialised left to right and take the
    // numbers as z, y, x. Only z is drawn from 0 to 1, which keeps the samples in the half space z
    // >= 0.
    const float z = Talvek::Math::Random(0.0f, 1.0f), y = Talvek::Math::Random(-1.0f, 1.0f),
                x = Talvek::Math::Random(-1.0f, 1.0f);
    const float norm = std::sqrt(x * x + y * y + z * z);
    EXPECT_NEAR(kernel[0].x, x / norm * 0.1f, 1e-6f);
    EXPECT_NEAR(kernel[0].y, y / norm * 0.1f, 1e-6f);
    EXPECT_NEAR(kernel[0].z, z / norm * 0.1f, 1e-6f);
    for (unsigned i = 0; i < SSAO::KernelSize; ++i) {
        // The length is 0.1 + 0.9 t², which packs the samples towards the centre: i = 9 gives t =
        // 0.5 and 0.325, and i = 17 gives 0.9028, so 1 is never reached.
        const float t = float(i) / 18;
        const Talvek::Vector4& v = kernel[i];
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 0.1f + 0.9f * t * t, 1e-5f) << i;
        EXPECT_EQ(v.w, 0) << i;
        EXPECT_GE(v.z, 0) << i;
    }
    EXPECT_NEAR(std::sqrt(kernel[17].x * kernel[17].x + kernel[17].y * kernel[17].y + kernel[17].z * kernel[17].z),
                0.9028f, 1e-4f);
}

TEST_F(SSAOTest, TheConstantsCarryTheMatricesTheNoiseScaleAndTheKernel) {
    makeCamera(true, {"Lighting", "SSAO"});
    // The block ends with the kernel: 208 + 18 samples of 16 bytes = 496. The 0xAB fill shows
    // which bytes the pass leaves alone.
    std::vector<unsigned char> bytes(496, 0xAB);
    const Talvek::Camera& camera = *Talvek::CameraSystem::MainCamera().GraphicsCamera();
    pass()->WriteConstants(bytes.data(), camera);
    const Talvek::Matrix inverse = camera.Projection().Inversed();
    EXPECT_EQ(std::memcmp(bytes.data(), &inverse, 64), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 64, &camera.Projection(), 64), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 128, &camera.View(), 64), 0);
    float scale = 0;
    // A single float at offset 192, right after the three matrices.
    std::memcpy(&scale, bytes.data() + 192, 4);
    EXPECT_FLOAT_EQ(scale, 256.0f);
    EXPECT_EQ(bytes[196], 0xAB);   // the material's own constants stay
    EXPECT_EQ(std::memcmp(bytes.data() + 208, pass()->KernelSamples().data(), 288), 0);
    EXPECT_FLOAT_EQ(pass()->Occlusion()->Size().x, 1024);
    EXPECT_EQ(pass()->Blurred()->Format(), 41u);
    EXPECT_FALSE(pass()->Blurred()->FollowsScreen());
}

TEST_F(SSAOTest, OpenFloorIsUnchangedAndTheFootOfAKerbIsDarker) {
    Talvek::Random::Shared().Seed(99);   // the kernel is drawn when the chain is made
    makeCamera(true, {"Lighting", "SSAO"});
    makeFloor();
    makeBox({2, 0.2f, 0}, {1, 0.4f, 6}, "Kerb");   // faces x = 1.5
    Talvek::RenderTarget* output = DrawFrame();
    // This point lies 4 units from the kerb's face, too far for it to occlude anything.
    const Sample open = At(output, Talvek::Vector3(-2.5f, 0, 0));
    EXPECT_TRUE(Talvek::Test::Near(open.pixel, At(lit(), Talvek::Vector3(-2.5f, 0, 0)).pixel));
    // Only 0.15 from the face of a kerb 0.4 high, so part of the samples fall inside it.
    const Sample corner = At(output, Talvek::Vector3(1.35f, 0, 0));
    const int before = At(lit(), Talvek::Vector3(1.35f, 0, 0)).pixel.r;
    // Measured against the pass's input at the same point, so uneven lighting cannot pass for
    // occlusion. The drop must be at least 7 levels.
    EXPECT_LT(corner.pixel.r, before - 6) << "lit " << before;
}

}  // namespace
}  // namespace Quillmoor::Test
