#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/animation/AnimationController.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/threads/ThreadPool.h"
#include "engine/graphics/resources/Material.h"
#include "engine/graphics/resources/MaterialCache.h"
#include "engine/graphics/resources/Model.h"
#include "engine/graphics/resources/ModelCache.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/RenderQueue.h"
#include "engine/graphics/resources/ShaderCache.h"
#include "engine/graphics/resources/ShaderProgram.h"
#include "engine/graphics/device/Texture.h"
#include "engine/graphics/resources/TextureCache.h"
#include "engine/graphics/device/VertexBuffer.h"
#include "engine/graphics/device/VertexFormat.h"
#include "tests/engine/graphics/render/RenderFixture.h"
#include "tests/support/TestPaths.h"
#include "tools/bakers/BakeSource.h"
#include "tools/bakers/ImageWriter.h"
#include "tools/bakers/ModelBaker.h"
#include "tools/bakers/ShaderBaker.h"
#include "tools/bakers/TextureBaker.h"

namespace Talvek {
namespace {

namespace fs = std::filesystem;

// The engine's caches on a started graphics system, reading the baked data and a scratch
// folder of files the tests write.
class ResourceGpuTest : public Test::RenderFixture {
protected:
    ResourceGpuTest() : RenderFixture(2) {}

    void writeScratch(const std::string& name, const std::vector<char>& bytes) {
        std::ofstream(scratch_ / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    void writeScratch(const std::string& name, const std::string& text) {
        writeScratch(name, std::vector<char>(text.begin(), text.end()));
    }
    // Bakes a shader program source into the scratch folder as Scratch/<name>.
    void bakeShader(const std::string& name, const std::string& yaml) {
        writeScratch("Scratch/source.yml", yaml);
        Bake::BakeSource source;
        Bake::ImageWriter image;
        ASSERT_TRUE(source.Open((scratch_ / "Scratch/source.yml").string()));
        ASSERT_TRUE(Bake::BakeShaderProgram(source, image));
        writeScratch("Scratch/" + name, image.Bytes());
    }
    // Runs frame seams until the handle's slot shows its own object or a minute passes: a
    // sanitized build on a loaded machine compiles a model's shaders slowly.
    template <class Handle>
    void seamUntilLoaded(const Handle& handle) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!handle.Loaded() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            pool_.FinishTasks(nullptr);
        }
    }
    // A camera looking down +z at the origin from z = -5, 4 units tall.
    void orthoCamera() {
        graphics_.ProjectionView(Matrix::Ortho(4.0f * Width / Height, 4.0f, 0.1f, 20.0f),
                                 Matrix::LookAt({0, 0, -5}, {0, 0, 0}, {0, 1, 0}));
        graphics_.World(Matrix());
    }
    std::vector<uint8_t> backBuffer() {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(graphics_.Device_()->ReadLevel(graphics_.BackBufferTarget_(), 0, pixels));
        return pixels;
    }

};

const char* colourVertexShader = R"(#version 450
layout(location = 0) in vec3 position;
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = vec4(position, 1.0); }
)";
// The block as the baked buffer packs it: World at 0, ScreenParams at 64, the stored colour at
// 80. Row-major: world[3][0] is row 0, column 3, the x translation.
const char* colourFragmentShader = R"(#version 450
layout(std140, row_major, binding = 1) uniform Block { mat4 world; vec4 screen; vec4 colour; };
layout(location = 0) out vec4 result;
void main() { result = colour * (screen.x == 64.0 && world[3][0] == 2.0 ? 1.0 : 0.0); }
)";
const char* layoutProgram = R"(ShaderProgram:
  Vertex: Scratch/colour.vs
  Fragment: Scratch/colour.fs
  Buffers:
    - Constants:
        - {Name: World, BuiltIn: World}
        - {Name: Screen, BuiltIn: ScreenParams}
        - {Name: Colour, Type: Float4, Value: [0.25, 0.5, 0.75, 1]}
        - {Name: Pair, Type: Matrix, Count: 2}
        - {Name: Time, BuiltIn: Time}
        - {Name: PadX, Type: Float}
        - {Name: PadY, Type: Float}
        - {Name: PadZ, Type: Float}
)";

TEST_F(ResourceGpuTest, CachesStartWithTheirDefaults) {
    ASSERT_NE(shaders_->Default()->VertexShader(), nullptr);
    EXPECT_EQ(textures_->Default()->Size().x, 8.0f);
    EXPECT_EQ(materials_->Default()->PassCount(), 1u);
    EXPECT_EQ(models_->Default()->Meshes().size(), 1u);
    EXPECT_TRUE(models_->Default()->Meshes()[0].material.Loaded());
}

TEST_F(ResourceGpuTest, ShaderBuffersPackConstantsBackToBackAsTheirBlocksRead) {
    writeScratch("Scratch/colour.vs", colourVertexShader);
    writeScratch("Scratch/colour.fs", colourFragmentShader);
    bakeShader("Layout.sdr.bin", layoutProgram);
    ShaderProgram program(&graphics_);
    ASSERT_TRUE(program.Init(DataLocation("Scratch/Layout.sdr.bin")));
    ASSERT_EQ(program.BufferSize(0), 64u + 16 + 16 + 128 + 4 + 12);

    graphics_.World(Matrix::Translation(2, 3, 4));
    std::vector<float> packed(program.BufferSize(0) / 4, -1.0f);
    program.UpdateConstants(packed.data(), 0);
    EXPECT_EQ(packed[3], 2.0f);                 // World row 0, translation column
    EXPECT_EQ(packed[7], 3.0f);
    EXPECT_EQ(packed[16], 64.0f);               // ScreenParams at byte 64
    EXPECT_EQ(packed[17], 48.0f);
    EXPECT_FLOAT_EQ(packed[18], 1.0f / 64);
    EXPECT_FLOAT_EQ(packed[19], 1.0f / 48);
    EXPECT_EQ(packed[20], 0.25f);               // the stored value at byte 80
    EXPECT_EQ(packed[23], 1.0f);
    EXPECT_EQ(packed[56], 0.0f);                // Time after the 128-byte pair is always 0

    // Drawn through the GPU, the block reads the same offsets.
    program.Update();
    program.Set();
    VertexFormat* format = nullptr;
    graphics_.CreateVertexFormat(format);
    format->AddAttribute(Gpu::SemanticPosition, 0, Gpu::FormatRGB32Float);
    format->Apply(program.VertexShader());
    const float quad[] = {-1, -1, 0, -1, 1, 0, 1, -1, 0, 1, 1, 0};
    VertexBuffer* vertices = nullptr;
    graphics_.CreateVertexBuffer(vertices);
    ASSERT_TRUE(vertices->Init(const_cast<float*>(quad), sizeof(quad), false));
    graphics_.Clear(Color(0, 0, 0, 1), true);
    vertices->Set(12);
    graphics_.Draw(format, 5, 4, 0);
    EXPECT_TRUE(Talvek::Test::Near(Pixel(Width / 2, Height / 2), {64, 128, 191, 255}));
    program.Unset();
    vertices->Deinit();
    graphics_.DestroyVertexBuffer(vertices);
    graphics_.DestroyVertexFormat(format);
}

TEST_F(ResourceGpuTest, SetConstantChangesOnlyWhatFits) {
    writeScratch("Scratch/colour.vs", colourVertexShader);
    writeScratch("Scratch/colour.fs", colourFragmentShader);
    bakeShader("Layout.sdr.bin", layoutProgram);
    ShaderProgram program(&graphics_);
    ASSERT_TRUE(program.InitFile(DataLocation("Scratch/Layout.sdr.bin")));
    auto colour = [&] {
        std::vector<float> packed(program.BufferSize(0) / 4);
        program.UpdateConstants(packed.data(), 0);
        return std::vector<float>(packed.begin() + 20, packed.begin() + 24);
    };
    const float five[5] = {9, 9, 9, 9, 9};
    const auto* bytes = reinterpret_cast<const unsigned char*>(five);
    program.SetConstant(2, bytes, 20, 0);   // larger than the constant
    program.SetConstant(0, bytes, 4, 0);    // a built-in
    program.SetConstant(9, bytes, 4, 0);    // no such constant
    program.SetConstant(0, bytes, 4, 3);    // no such buffer
    EXPECT_EQ(colour(), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    program.SetConstant(2, bytes, 8, 0);    // smaller: the first two floats only
    EXPECT_EQ(colour(), (std::vector<float>{9, 9, 0.75f, 1.0f}));
}

TEST_F(ResourceGpuTest, MaterialsBuildPassesWithDefaultsWhereStatesAreMissing) {
    const auto plain = materials_->LoadImmediate("Materials/Default.mat.bin");
    const auto composite = materials_->LoadImmediate("Materials/Composite.mat.bin");
    ASSERT_TRUE(plain.Loaded() && composite.Loaded());
    Material::Pass& pass = plain->PassByIndex(0);
    EXPECT_EQ(pass.RasterState(), nullptr);
    EXPECT_EQ(pass.BlendState(), nullptr);
    EXPECT_EQ(pass.DepthState(), nullptr);
    EXPECT_TRUE(pass.Shader().Loaded());
    EXPECT_FALSE(plain->HasAlphaBlending());
    EXPECT_TRUE(composite->HasAlphaBlending());
    EXPECT_NE(composite->PassByIndex(0).DepthState(), nullptr);
    plain->Begin(0);   // binds the class-wide defaults
    plain->End(0);

    const uint32_t before = Material::MaterialCount();
    {
        Material own(&graphics_, textures_.get(), shaders_.get());
        ASSERT_TRUE(own.InitImmediate(DataLocation("Materials/White.mat.bin")));
        EXPECT_EQ(Material::MaterialCount(), before + 1);
    }
    EXPECT_EQ(Material::MaterialCount(), before);
    const auto missing = materials_->LoadImmediate("Materials/Missing.mat.bin");
    EXPECT_FALSE(missing.Loaded());
    EXPECT_EQ(missing.Get(), materials_->Default());
}

TEST_F(ResourceGpuTest, MaterialIdsAreConsecutiveAndWrapBelowThirtyBits) {
    Material::NextId(Material::IdLimit - 1);
    Material last(&graphics_, textures_.get(), shaders_.get());
    Material first(&graphics_, textures_.get(), shaders_.get());
    Material second(&graphics_, textures_.get(), shaders_.get());
    EXPECT_EQ(last.Id(), 1073741822u);
    EXPECT_EQ(first.Id(), 0u);
    EXPECT_EQ(second.Id(), 1u);
}

TEST_F(ResourceGpuTest, RebindingASamplerReleasesTheFileTextureAndDrawsTheNewOne) {
    writeScratch("Scratch/Red.dds", Bake::WriteDDS(2, 2, std::vector<uint8_t>(16, 0)));
    {
        std::vector<uint8_t> red = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
        writeScratch("Scratch/Red.dds", Bake::WriteDDS(2, 2, red));
    }
    const auto red = textures_->LoadImmediate("Scratch/Red.dds");
    ASSERT_TRUE(red.Loaded());
    const auto box = models_->LoadImmediate("Models/TestShapes.sbm");
    ASSERT_TRUE(box.Loaded());
    Material* white = box->Meshes()[0].material.Get();
    Material::Sampler& sampler = white->PassByIndex(0).SamplerByIndex(0);
    orthoCamera();
    graphics_.Clear(Color(0, 0, 0, 1), true);
    box->DrawMesh(0);
    EXPECT_TRUE(Talvek::Test::Near(Pixel(Width / 2 - 16, Height / 2), {255, 255, 255, 255}));
    sampler.Texture(red.Get());
    EXPECT_EQ(sampler.Source(), red.Get());
    graphics_.Clear(Color(0, 0, 0, 1), true);
    box->DrawMesh(0);
    EXPECT_TRUE(Talvek::Test::Near(Pixel(Width / 2 - 16, Height / 2), {255, 0, 0, 255}));
    sampler.ClearTexture();
    EXPECT_EQ(sampler.Source(), nullptr);
}

TEST_F(ResourceGpuTest, AsynchronousLoadsPublishAtTheSeam) {
    const auto texture = textures_->Load("Textures/White.dds");
    const auto material = materials_->Load("Materials/White.mat.bin");
    const auto model = models_->Load("Models/TestShapes.sbm");
    EXPECT_EQ(model.Get(), models_->Default());
    seamUntilLoaded(model);
    seamUntilLoaded(texture);
    seamUntilLoaded(material);
    EXPECT_TRUE(texture.Loaded() && material.Loaded() && model.Loaded());
    EXPECT_EQ(model->MeshCount(), 2u);
    EXPECT_EQ(textures_->Load("Textures/Missing.dds").Get(), textures_->Default());
}

TEST_F(ResourceGpuTest, TextureTheDeviceRefusesKeepsTheDefault) {
    // The image reads, but no texture of that width can be made.
    writeScratch("Scratch/TooWide.dds", Bake::WriteDDS(65536, 1, std::vector<uint8_t>(65536 * 4, 255)));
    ::testing::internal::CaptureStderr();
    // Both stages at once (as a background load runs them), so the refusal is logged before
    // the check, however slow the machine.
    const auto handle = textures_->LoadImmediate("Scratch/TooWide.dds");
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(handle.Loaded());
    EXPECT_EQ(handle.Get(), textures_->Default());
    EXPECT_NE(log.find("Scratch/TooWide.dds"), std::string::npos) << log;
}

TEST_F(ResourceGpuTest, StaticModelDrawsItsMeshesWithTheirMaterials) {
    const auto shapes = models_->LoadImmediate("Models/TestShapes.sbm");
    ASSERT_TRUE(shapes.Loaded());
    orthoCamera();
    graphics_.Clear(Color(0, 0, 0, 1), true);
    shapes->Draw();
    // The white box stands left of the origin, the checkered ball on it.
    EXPECT_TRUE(Talvek::Test::Near(Pixel(Width / 2 - 16, Height / 2 - 12), {255, 255, 255, 255}));
    const Talvek::Test::Rgba ball = Pixel(Width / 2, Height / 2);
    EXPECT_TRUE(Talvek::Test::Near(ball, {255, 255, 255, 255}) || Talvek::Test::Near(ball, {255, 0, 255, 255}))
        << ball.r << " " << ball.g << " " << ball.b;
    EXPECT_TRUE(Talvek::Test::Near(Pixel(Width - 2, 2), {0, 0, 0, 255}));
}

TEST_F(ResourceGpuTest, SkinnedModelFollowsItsAnimation) {
    const auto capsule = models_->LoadImmediate("Models/TestCapsule.sbm");
    ASSERT_TRUE(capsule.Loaded());
    AnimationController* controller = nullptr;
    capsule->CreateAnimationController(controller);
    ASSERT_NE(controller, nullptr);
    ClipInstance* bend = nullptr;
    controller->CreateClipInstance(bend, "Bend", 0);
    ASSERT_NE(bend, nullptr);
    graphics_.ProjectionView(Matrix::Ortho(4.0f * Width / Height, 4.0f, 0.1f, 20.0f),
                             Matrix::LookAt({0, 1, -5}, {0, 1, 0}, {0, 1, 0}));
    graphics_.World(Matrix());
    auto drawAt = [&](float time) {
        bend->NormalizedTime(time);
        controller->Update(0.0f);
        graphics_.Clear(Color(0, 0, 0, 1), true);
        capsule->Draw(controller);
        return backBuffer();
    };
    const auto rest = drawAt(0.0f);
    const auto bent = drawAt(1.0f);
    // Upright at rest, the capsule covers the centre column up to y = 2; bent, it leans aside.
    auto at = [](const std::vector<uint8_t>& pixels, int x, int y) { return pixels[(size_t(y) * Width + x) * 4]; };
    EXPECT_GT(at(rest, Width / 2, 16), 200);
    EXPECT_LT(at(bent, Width / 2, 16), 50);
    size_t differing = 0;
    for (size_t i = 0; i < rest.size(); i += 4) {
        differing += rest[i] != bent[i] ? 1 : 0;
    }
    EXPECT_GT(differing, 50u);
    capsule->DestroyAnimationController(controller);
}

TEST_F(ResourceGpuTest, QueuedMeshesCarryTheirRenderersAndMaterials) {
    writeScratch("Scratch/source.yml", std::string("Model:\n  Meshes:\n") +
                                           "    - {Shape: Box, Material: Materials/White.mat.bin}\n"
                                           "    - {Shape: Box, Material: Materials/Default.mat.bin}\n"
                                           "    - {Shape: Sphere, Material: Materials/White.mat.bin}\n");
    Bake::BakeSource source;
    Bake::ImageWriter image;
    ASSERT_TRUE(source.Open((scratch_ / "Scratch/source.yml").string()));
    ASSERT_TRUE(Bake::BakeModel(source, image));
    writeScratch("Scratch/Three.sbm", image.Bytes());
    const auto model = models_->LoadImmediate("Scratch/Three.sbm");
    ASSERT_TRUE(model.Loaded());

    RenderQueue queue(&graphics_, 2);
    Camera camera(&graphics_);
    const unsigned id = queue.RegisterCamera(&camera);
    std::vector<Model::MeshRenderer*> renderers = {nullptr};
    model->Draw(&queue, Matrix(), 0, id, &renderers, nullptr);
    ASSERT_EQ(renderers.size(), 3u);
    ASSERT_EQ(queue.FillObjects().size(), 3u);
    for (unsigned m = 0; m < 3; ++m) {
        EXPECT_EQ(renderers[m]->mesh, &model->Meshes()[m]);
        EXPECT_EQ(queue.FillObjects()[m].material, model->Meshes()[m].material);
    }
    const auto white = materials_->LoadImmediate("Materials/White.mat.bin");
    model->Draw(&queue, Matrix(), 0, id, &renderers, &white);
    ASSERT_EQ(queue.FillObjects().size(), 6u);
    for (unsigned m = 3; m < 6; ++m) {
        EXPECT_EQ(queue.FillObjects()[m].material, white);
    }
}

TEST_F(ResourceGpuTest, QueuedSkinnedDrawShowsThePoseOfTheFrameThatQueuedIt) {
    const auto capsule = models_->LoadImmediate("Models/TestCapsule.sbm");
    ASSERT_TRUE(capsule.Loaded());
    AnimationController* controller = nullptr;
    capsule->CreateAnimationController(controller);
    ClipInstance* bend = nullptr;
    controller->CreateClipInstance(bend, "Bend", 0);
    ASSERT_NE(bend, nullptr);

    RenderQueue queue(&graphics_, 2);
    Camera camera(&graphics_);
    camera.View(Matrix::LookAt({0, 1, -5}, {0, 1, 0}, {0, 1, 0}));
    camera.Projection(Matrix::Ortho(4.0f * Width / Height, 4.0f, 0.1f, 20.0f));
    camera.ClearColor(Color(0, 0, 0, 1));
    const unsigned id = queue.RegisterCamera(&camera);
    bend->NormalizedTime(0.0f);
    controller->Update(0.0f);
    capsule->Draw(&queue, controller, Matrix(), 0, id, nullptr, nullptr);
    // The update thread goes on to the next frame's pose before the main thread draws.
    bend->NormalizedTime(1.0f);
    controller->Update(0.0f);
    queue.SwapQueue(nullptr);
    queue.Draw();
    EXPECT_GT(Pixel(Width / 2, 16).r, 200);
    capsule->DestroyAnimationController(controller);
}

TEST_F(ResourceGpuTest, ReloadedModelStillDrawsTheFrameQueuedBeforeTheReload) {
    auto shapes = models_->Load("Models/TestShapes.sbm");
    seamUntilLoaded(shapes);
    ASSERT_TRUE(shapes.Loaded());
    RenderQueue queue(&graphics_, 2);
    Camera camera(&graphics_);
    camera.View(Matrix::LookAt({0, 0, -5}, {0, 0, 0}, {0, 1, 0}));
    camera.Projection(Matrix::Ortho(4.0f * Width / Height, 4.0f, 0.1f, 20.0f));
    camera.ClearColor(Color(0, 0, 0, 1));
    const unsigned id = queue.RegisterCamera(&camera);
    // The update thread queues the frame, then asks for a reload; the main thread then draws
    // that frame through a seam at which the reload may already have finished.
    shapes->Draw(&queue, Matrix(), 0, id, nullptr, nullptr);
    models_->Reload(shapes);
    EXPECT_EQ(shapes.Get(), models_->Default());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pool_.FinishTasks(nullptr);
    queue.SwapQueue(nullptr);
    queue.Draw();
    EXPECT_TRUE(Talvek::Test::Near(Pixel(Width / 2 - 16, Height / 2 - 12), {255, 255, 255, 255}));
    seamUntilLoaded(shapes);
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pool_.FinishTasks(nullptr);
    }
    EXPECT_TRUE(shapes.Loaded());
    EXPECT_NE(shapes.Get(), models_->Default());
}

}  // namespace
}  // namespace Talvek
