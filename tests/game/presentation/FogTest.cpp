#include "game/presentation/FogSystem.h"

#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "game/presentation/Fog.h"
#include "game/presentation/LightManager.h"
#include "tests/game/presentation/LightingFixture.h"

namespace Quillmoor::Test {
namespace {

class FogTest : public LightingFixture {
protected:
    // The lit camera with "Lighting" and "Fog", and optionally a Fog component on its entity.
    Talvek::EntityHandle makeFoggedCamera(const ComponentRecord* fog = nullptr) {
        std::vector<ComponentRecord> records{
            ComponentRecord(Talvek::TransformSystem::Id)
                .Set("Position", Talvek::Vector3(0, 10, 0))
                .Set("Rotation", Talvek::Vector3(-90, 0, 0)),
            std::move(ComponentRecord(Talvek::CameraSystem::Id)
                          .Set("IsMainCamera", true)
                          .Set("ClearColors", false)
                          .Set("Far", 100.0f)
                          .SetArray("Target_Name", texts({"albedo", "depth", "normal", "luminance", "forward"}))
                          .SetArray("Target_Format", texts({"RGBA", "R32F", "RGBA", "RGBA", "RGBA"}))
                          .SetArray("Compositor_Name", texts({"Lighting", "Fog"}))),
            ComponentRecord(DeferredShadingSystem::Id).Set("AmbientColor", ambient_)};
        if (fog != nullptr) {
            records.push_back(*fog);
        }
        return Make("Camera", records);
    }
    Fog* pass() const {
        Talvek::Camera* camera = Talvek::CameraSystem::MainCamera().GraphicsCamera();
        return dynamic_cast<Fog*>(camera->CompositorChain()->GetCompositor(Fog::Name));
    }
    FogSystem* system() { return static_cast<FogSystem*>(world_.SystemByType(FogSystem::Id)); }

    // The pass's constants over a block of 0xAB bytes, for the main camera.
    std::vector<unsigned char> constants() {
        std::vector<unsigned char> bytes(256, 0xAB);
        pass()->WriteConstants(bytes.data(), *Talvek::CameraSystem::MainCamera().GraphicsCamera());
        return bytes;
    }
    template <class T>
    static T at(const std::vector<unsigned char>& bytes, unsigned offset) {
        T value;
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
        return value;
    }
    static void expectFloats(const std::vector<unsigned char>& bytes, unsigned offset, std::vector<float> expected) {
        for (size_t k = 0; k < expected.size(); ++k) {
            EXPECT_FLOAT_EQ(at<float>(bytes, offset + unsigned(4 * k)), expected[k]) << "byte " << offset + 4 * k;
        }
    }

    // The fog red of a grey lit floor under a red fog of the given amount.
    int foggedRed(float amount) const {
        const float grey = ambient_.r * ambient_.r;
        return Byte(grey + (1 - grey) * amount);
    }
    void redFog(Fog* fog) {
        fog->color = Talvek::Color(1, 0, 0, 1);
        fog->perturbScale = 0;
        fog->heightFalloff = 1;
    }
};

TEST_F(FogTest, TheConstantsCarryTheComponentsValuesOrTheConstructorsAndLeaveByte240) {
    struct Case {
        bool component;
        std::vector<float> distanceRange, color;
        float distanceFalloff, perturbScale, heightFalloff, planeHeight, fogScale;
    };
    const Case cases[] = {
        {false, {0.1f, 10}, {1, 1, 1, 1}, 4.0f, 0.2f, 1.0f, 1.0f, 0.1f},
        {true, {2, 30}, {0.5f, 0.6f, 0.7f, 0.25f}, 2.0f, 0.3f, 0.5f, -1.0f, 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component ? "component" : "constructor");
        ComponentRecord fog = ComponentRecord(FogSystem::Id)
                                  .Set("DistanceRange", Talvek::Vector2(c.distanceRange[0], c.distanceRange[1]))
                                  .Set("Color", Talvek::Color(c.color[0], c.color[1], c.color[2], c.color[3]))
                                  .Set("DistanceFalloff", c.distanceFalloff)
                                  .Set("PerturbScale", c.perturbScale)
                                  .Set("HeightRange", Talvek::Vector2(7, 8))
                                  .Set("HeightFalloff", c.heightFalloff)
                                  .Set("PlaneHeight", c.planeHeight)
                                  .Set("FogScale", c.fogScale)
                                  .Set("Velocity", Talvek::Vector2(1, 2));
        auto camera = makeFoggedCamera(c.component ? &fog : nullptr);
        Frame(0.5f);
        const std::vector<unsigned char> bytes = constants();
        const Talvek::Camera* graphics = Talvek::CameraSystem::MainCamera().GraphicsCamera();
        const Talvek::Matrix inverse = graphics->Projection().Inversed();
        const Talvek::Matrix world = graphics->View().AffineInversed();
        EXPECT_EQ(std::memcmp(bytes.data(), &inverse, 64), 0);
        EXPECT_EQ(std::memcmp(bytes.data() + 64, &world, 64), 0);
        EXPECT_EQ(std::memcmp(bytes.data() + 128, &LightManager::Instance().InverseViewProjection(), 64), 0);
        expectFloats(bytes, 192, c.component ? std::vector<float>{0.5f, 1.0f} : std::vector<float>{0, 0});
        expectFloats(bytes, 200, c.distanceRange);
        expectFloats(bytes, 208, c.color);
        expectFloats(bytes, 224, {c.distanceFalloff, c.perturbScale, c.heightFalloff, 0});
        EXPECT_EQ(at<uint32_t>(bytes, 240), 0xABABABABu);
        expectFloats(bytes, 244, {c.planeHeight, c.fogScale});
        EXPECT_EQ(at<uint32_t>(bytes, 252), 0xABABABABu);
        if (c.component) {
            EXPECT_FLOAT_EQ(pass()->heightRange.x, 7);   // stored, though no constant takes it
        }
        Remove(camera);
    }
}

TEST_F(FogTest, VelocityScrollsTheOffsetByItsRatePerSecond) {
    ComponentRecord fog = ComponentRecord(FogSystem::Id);
    makeFoggedCamera(&fog);
    for (int frame = 0; frame < 60; ++frame) {
        Frame(1.0f / 60);
    }
    EXPECT_NEAR(pass()->offset.x, 0.1f, 1e-4f);
    EXPECT_NEAR(pass()->offset.y, 0.1f, 1e-4f);
    EXPECT_FLOAT_EQ(pass()->color.a, 0);   // the attribute's alpha, not the constructor's
}

TEST_F(FogTest, AComponentWithoutAFogPassOrCameraDoesNothing) {
    Make("Loose", {ComponentRecord(FogSystem::Id)});
    makeCamera();   // "Lighting" only
    Frame();
    FogSystem* fog = system();
    ASSERT_NE(fog, nullptr);
    EXPECT_EQ(fog->PassFoundAtAwake(0), nullptr);
    EXPECT_FLOAT_EQ(fog->Offset(0).x, 0);
}

TEST_F(FogTest, ARebuiltChainIsFoundAgainByNameAndAGoneOneIsNotWritten) {
    ComponentRecord fog = ComponentRecord(FogSystem::Id).Set("PlaneHeight", 5.0f);
    makeFoggedCamera(&fog);
    Frame();
    Talvek::CompositorChain* chain = Talvek::CameraSystem::MainCamera().GraphicsCamera()->CompositorChain();
    auto* replacement = new Fog(&graphics_);
    replacement->Init();
    ASSERT_TRUE(chain->SetCompositor(Fog::Name, replacement));   // the pass found at awake is deleted
    Frame();
    EXPECT_FLOAT_EQ(replacement->planeHeight, 5.0f);
    chain->RemoveCompositor(replacement);
    Frame();   // no pass of the name: nothing is written
    replacement->Deinit();
    delete replacement;
}

TEST_F(FogTest, FartherPixelsAreFoggedMore) {
    makeFoggedCamera();
    makeFloor();
    makeBox({0, 1, 0}, {4, 2, 4});   // top face at y = 2, 8 from the camera
    Fog* fog = pass();
    redFog(fog);
    fog->distanceRange = Talvek::Vector2(7, 11);
    fog->distanceFalloff = 1;
    fog->planeHeight = 2.5f;   // both surfaces below the plane: the height term is 1
    Talvek::RenderTarget* output = DrawFrame();
    EXPECT_NEAR(At(output, Width / 2, Height / 2).r, foggedRed(0.25f), 3);
    const Sample floor = At(output, Talvek::Vector3(0, 0, 3.6f));
    const float distance = std::sqrt(floor.point.x * floor.point.x + 100 + floor.point.z * floor.point.z);
    EXPECT_NEAR(floor.pixel.r, foggedRed((distance - 7) / 4), 3);
    EXPECT_GT(floor.pixel.r, At(output, Width / 2, Height / 2).r + 20);
}

TEST_F(FogTest, BelowThePlaneHeightIsFoggedMoreThanAbove) {
    makeFoggedCamera();
    makeFloor();
    makeBox({0, 1, 0}, {4, 2, 4});
    Fog* fog = pass();
    redFog(fog);
    fog->distanceRange = Talvek::Vector2(0, 0.001f);   // the distance term is 1
    fog->planeHeight = 1;   // the material's top height is 3: y = 2 is half fogged
    Talvek::RenderTarget* output = DrawFrame();
    EXPECT_NEAR(At(output, Width / 2, Height / 2).r, foggedRed(0.5f), 3);
    EXPECT_NEAR(At(output, Talvek::Vector3(0, 0, 3.6f)).pixel.r, foggedRed(1), 3);
}

TEST_F(FogTest, ThePerturbationMovesWithTheOffset) {
    makeFoggedCamera();
    makeFloor(2);
    Fog* fog = pass();
    redFog(fog);
    fog->distanceRange = Talvek::Vector2(0, 0.001f);
    fog->perturbScale = 0.5f;
    fog->fogScale = 1;
    std::vector<int> before;
    Talvek::RenderTarget* output = DrawFrame();
    for (unsigned x = 0; x < Width; x += 4) {
        before.push_back(At(output, x, Height / 2).r);
    }
    fog->offset = Talvek::Vector2(0.5f, 0.3f);
    output = DrawFrame();
    int moved = 0;
    for (unsigned x = 0, k = 0; x < Width; x += 4, ++k) {
        moved = std::max(moved, std::abs(At(output, x, Height / 2).r - before[k]));
    }
    EXPECT_GT(moved, 10);
}

TEST_F(FogTest, WithoutALitCameraTheOutputIsBlackAndSaidOnce) {
    makeCamera(false, {"Fog"});
    makeFloor();
    testing::internal::CaptureStderr();
    Talvek::RenderTarget* output = DrawFrame();
    EXPECT_TRUE(Talvek::Test::Near(At(output, Width / 2, Height / 2), {0, 0, 0, 255}));
    (void)DrawFrame();
    const std::string log = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t at = log.find("\"Fog\" lacks"); at != std::string::npos; at = log.find("\"Fog\" lacks", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1u) << log;
}

}  // namespace
}  // namespace Quillmoor::Test
