#include "game/presentation/WaterSystem.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/graphics/resources/Material.h"
#include "tests/game/presentation/LightingFixture.h"
#include "tools/bakers/ShaderBaker.h"

namespace Quillmoor::Test {
namespace {

using Talvek::Vector2;
using Talvek::Vector3;

// The water program's block, for probe programs that read what the callback writes.
constexpr const char* WaterBlock = R"(  VertexBuffer: 0
  FragmentBuffer: 0
  Buffers:
    - Name: Water
      Constants:
        - {Name: ProjectionViewWorld, BuiltIn: ProjectionViewWorld}
        - {Name: World, BuiltIn: World}
        - {Name: ShallowColor, Type: Float4}
        - {Name: DeepColor, Type: Float4}
        - {Name: Surface, Type: Float4}
        - {Name: Reserved, Type: Float4}
        - {Name: InverseViewProjection, Type: Matrix}
        - {Name: Padding0, Type: Float2}
        - {Name: Offset0, Type: Float2, Value: [0.1, 0.1]}
        - {Name: Offset1, Type: Float2, Value: [0.1, 0.1]}
        - {Name: Padding1, Type: Float2}
)";
// Shows the offsets it is given as its colour: (offset 0, offset 1).
constexpr const char* OffsetProbe = R"(#version 450
layout(std140, row_major, binding = 1) uniform Water {
    mat4 projectionViewWorld; mat4 world; vec4 shallowColor; vec4 deepColor; vec4 surface; vec4 reserved;
    mat4 inverseViewProjection; vec2 padding0; vec2 offset0; vec2 offset1; vec2 padding1;
};
layout(location = 0) out vec4 colour;
void main() { colour = vec4(offset0, offset1); }
)";
// A group 0 too small for the water's constants: shows its own marker colour.
constexpr const char* SmallProgram = R"(ShaderProgram:
  Vertex: Shaders/Deferred/GBufferStatic.vs
  Fragment: Scratch/Marker.fs
  VertexBuffer: 0
  FragmentBuffer: 1
  Buffers:
    - Name: Object
      Constants:
        - {Name: ProjectionViewWorld, BuiltIn: ProjectionViewWorld}
        - {Name: ITWorld, BuiltIn: ITWorld}
    - Name: Surface
      Constants:
        - {Name: Marker, Type: Float4, Value: [0.2, 0.4, 0.6, 0.8]}
)";
constexpr const char* MarkerProbe = R"(#version 450
layout(std140, row_major, binding = 1) uniform Surface { vec4 marker; };
layout(location = 0) out vec4 colour;
void main() { colour = marker; }
)";

class WaterSystemTest : public LightingFixture {
protected:
    // A water surface at height y over the whole view, with the given model.
    Talvek::EntityHandle makeWater(float y, const Vector2& velocity0 = {}, const Vector2& velocity1 = {},
                                   const std::string& model = "Models/Water.sbm") {
        return Make("Water", {ComponentRecord(Talvek::TransformSystem::Id)
                                  .Set("Position", Vector3(0, y, 0))
                                  .Set("Scale", Vector3(40, 1, 40)),
                              ComponentRecord(Talvek::ModelSystem::Id).Set("ModelPath", Talvek::FixedString(model)),
                              ComponentRecord(WaterSystem::Id).Set("Velocity0", velocity0).Set("Velocity1", velocity1)});
    }
    WaterSystem* system() { return static_cast<WaterSystem*>(world_.SystemByType(WaterSystem::Id)); }
    unsigned index(Talvek::EntityHandle water) {
        WaterSystem* s = system();
        for (unsigned i = 0; i < 64; ++i) {
            if (s->ComponentEntity(i) == water) {
                return i;
            }
        }
        ADD_FAILURE() << "no water component";
        return 0;
    }
    // The forward colour target (group 1), where the water draws.
    static Talvek::RenderTarget* forward() {
        return Talvek::CameraSystem::MainCamera().GraphicsCamera()->RenderTarget(0, 1);
    }
    Talvek::MaterialCache::Handle water() { return materials_->LoadImmediate(WaterSystem::MaterialPath); }

    // A scratch file of text, a shader program baked from its source, a material on it and
    // a unit box model with that material.
    void writeScratch(const std::string& name, const std::string& text) { std::ofstream(scratch_ / name) << text; }
    std::string probeModel(const std::string& name, const std::string& program) {
        writeScratch("Scratch/" + name + ".sdr.yml", program);
        Talvek::Bake::BakeSource source;
        Talvek::Bake::ImageWriter image;
        EXPECT_TRUE(source.Open((scratch_ / "Scratch" / (name + ".sdr.yml")).string()));
        EXPECT_TRUE(Talvek::Bake::BakeShaderProgram(source, image));
        std::ofstream(scratch_ / "Scratch" / (name + ".sdr.bin"), std::ios::binary)
            .write(image.Bytes().data(), std::streamsize(image.Bytes().size()));
        BakeMaterialFile(name + ".mat.bin", "Material:\n  Passes:\n    - Shader: Scratch/" + name +
                                                ".sdr.bin\n      MRTGroup: 1\n      Samplers:\n"
                                                "        - {Filter: Point}\n        - {Filter: Point}\n"
                                                "        - {Filter: Point}\n        - {Filter: Point}\n");
        const auto modelSource = scratch_ / "Scratch" / (name + ".sbm.yml");
        std::ofstream(modelSource) << "Model:\n  Meshes:\n    - Name: Box\n      Shape: Box\n"
                                      "      Size: [1, 0.001, 1]\n      Material: Scratch/" + name + ".mat.bin\n";
        Talvek::Bake::BakeSource reader;
        Talvek::Bake::ImageWriter model;
        EXPECT_TRUE(reader.Open(modelSource.string()));
        EXPECT_TRUE(Talvek::Bake::BakeModel(reader, model));
        std::ofstream(scratch_ / "Scratch" / (name + ".sbm"), std::ios::binary)
            .write(model.Bytes().data(), std::streamsize(model.Bytes().size()));
        return "Scratch/" + name + ".sbm";
    }
};

TEST_F(WaterSystemTest, OffsetsScrollAndWrapIntoZeroToOneByStepsOfOne) {
    struct Case {
        Vector2 from, velocity, expected;
    };
    const Case cases[] = {
        {{0.75f, 0.1f}, {0.5f, -0.25f}, {0.25f, 0.85f}},   // 1.25 and -0.15
        {{0.5f, 0.25f}, {0.5f, -0.25f}, {1.0f, 0.0f}},     // exactly 1 and exactly 0 stay
        {{0.25f, 0.5f}, {3.5f, -2.75f}, {0.75f, 0.75f}},   // more than one step a frame
    };
    for (const Case& c : cases) {
        auto entity = makeWater(0, c.velocity, -c.velocity);
        const unsigned i = index(entity);
        system()->Offsets(i, c.from, c.from);
        Frame(1.0f);
        EXPECT_NEAR(system()->Offset0(i).x, c.expected.x, 1e-5f);
        EXPECT_NEAR(system()->Offset0(i).y, c.expected.y, 1e-5f);
        const Vector2 back = WaterSystem::Wrap(c.from - c.velocity);
        EXPECT_NEAR(system()->Offset1(i).x, back.x, 1e-5f);
        EXPECT_NEAR(system()->Offset1(i).y, back.y, 1e-5f);
        // The values drawn are those published at the last seam.
        EXPECT_EQ(system()->ContextOf(i)->offset0.x, system()->Offset0(i).x);
        Remove(entity);
    }
}

TEST_F(WaterSystemTest, ConstantsFillBytes192To279AndNothingElse) {
    std::vector<unsigned char> bytes(320, 0xAB);
    const Talvek::Matrix inverse = Talvek::Matrix::Translation(1, 2, 3).Inversed();
    WaterSystem::WriteConstants(bytes.data(), inverse, {0.25f, 0.5f}, {0.75f, 1.0f});
    EXPECT_EQ(std::memcmp(bytes.data() + 192, &inverse, 64), 0);
    const float offsets[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    EXPECT_EQ(std::memcmp(bytes.data() + 264, offsets, 16), 0);
    for (unsigned b = 0; b < bytes.size(); ++b) {
        if (b < 192 || (b >= 256 && b < 264) || b >= 280) {
            ASSERT_EQ(bytes[b], 0xAB) << "byte " << b;
        }
    }
}

// The probe reads the water's block: what the callback writes reaches the shader, read back
// from the forward target; a program whose group 0 is too small keeps its own values.
TEST_F(WaterSystemTest, TheDrawHandsTheShaderItsOffsetsAndSparesASmallGroup) {
    writeScratch("Scratch/OffsetProbe.fs", OffsetProbe);
    writeScratch("Scratch/Marker.fs", MarkerProbe);
    const std::string offsetProbe =
        probeModel("OffsetProbe", std::string("ShaderProgram:\n  Vertex: Shaders/Deferred/Water.vs\n"
                                              "  Fragment: Scratch/OffsetProbe.fs\n") +
                                      WaterBlock);
    const std::string smallProbe = probeModel("SmallProbe", SmallProgram);
    makeCamera();
    auto probe = makeWater(0, {}, {}, offsetProbe);
    system()->Offsets(index(probe), {0.25f, 0.5f}, {0.75f, 0.125f});
    DrawFrame();
    EXPECT_TRUE(Talvek::Test::Near(At(forward(), Width / 2, Height / 2), {64, 128, 191, 32}));
    Remove(probe);

    makeWater(0, {}, {}, smallProbe);
    DrawFrame();
    EXPECT_TRUE(Talvek::Test::Near(At(forward(), Width / 2, Height / 2), {51, 102, 153, 204}));
}

TEST_F(WaterSystemTest, WaterOverDeeperFloorDrawsDeeperAndGetsTheDepthOnSampler3) {
    makeCamera();
    // Floors 1 and 3 under the surface, west and east of x = 0.
    makeBox({-5, -1.1f, 0}, {10, 0.2f, 40}, "Shallow");
    makeBox({5, -3.1f, 0}, {10, 0.2f, 40}, "Deep");
    makeWater(0);
    DrawFrame();
    Talvek::RenderTarget* depth = Talvek::CameraSystem::MainCamera().GraphicsCamera()->RenderTarget(1, 0);
    EXPECT_EQ(water()->PassByIndex(0).SamplerByIndex(WaterSystem::DepthSampler).Source(), depth);
    // The bound target is read from the next draw on.
    Talvek::RenderTarget* output = DrawFrame();
    ASSERT_NE(output, nullptr);
    const Talvek::Test::Rgba shallow = At(forward(), {-2.5f, 0, 0}).pixel;
    const Talvek::Test::Rgba deep = At(forward(), {2.5f, 0, 0}).pixel;
    EXPECT_FALSE(Talvek::Test::Near(shallow, deep)) << "the two depths look alike";
    EXPECT_GT(deep.a, shallow.a + 2) << "deeper water is more opaque";
    // Each half looks the same all along (the ripples aside).
    EXPECT_TRUE(Talvek::Test::Near(At(forward(), {-2.5f, 0, 3}).pixel, shallow, 40));
}

TEST_F(WaterSystemTest, EachAwakeReloadsTheMaterialAndTheDefaultInTheWindowGetsNothing) {
    makeCamera();
    makeWater(0);
    DrawFrame();
    Talvek::Material* first = water().Get();
    ASSERT_NE(first, materials_->Default());
    const void* bound = first->PassByIndex(0).SamplerByIndex(WaterSystem::DepthSampler).Source();
    ASSERT_NE(bound, nullptr);
    // A second water awakes: the slot shows the default until the new load ends, and the
    // draws of that window leave the default material as it was.
    makeWater(-1);
    EXPECT_EQ(water().Get(), materials_->Default());
    EXPECT_TRUE(water().Loaded());
    const void* defaultSource = materials_->Default()->PassByIndex(0).SamplerByIndex(0).Source();
    DrawFrame(false);
    EXPECT_EQ(materials_->Default()->PassByIndex(0).SamplerByIndex(0).Source(), defaultSource);
    // Read again from the file, the new material starts without the old binding.
    WaitForLoads();
    Talvek::Material* second = water().Get();
    ASSERT_NE(second, materials_->Default());
    void* fresh = second->PassByIndex(0).SamplerByIndex(WaterSystem::DepthSampler).Source();
    EXPECT_NE(fresh, nullptr) << "its own placeholder, so that no earlier binding stays in the program";
    EXPECT_NE(fresh, bound);
}

// A new camera and water after the old ones went (as a level reload does): the water draws
// with the new camera's depth, and nothing it draws reads the old camera's deleted targets
// (the sanitizer build sees such a read).
TEST_F(WaterSystemTest, AfterAReloadNothingReadsTheOldCamerasDepth) {
    auto camera = makeCamera();
    auto first = makeWater(0);
    DrawFrame();
    DrawFrame();
    Remove(first);
    Remove(camera);
    sync_->FinishDeferredCalls();
    makeCamera();
    makeWater(0);
    DrawFrame();
    DrawFrame();
    Talvek::RenderTarget* depth = Talvek::CameraSystem::MainCamera().GraphicsCamera()->RenderTarget(1, 0);
    EXPECT_EQ(water()->PassByIndex(0).SamplerByIndex(WaterSystem::DepthSampler).Source(), depth);
}

TEST_F(WaterSystemTest, WithoutALitCameraTheDepthIsNotBoundAndALeavingWaterUnbindsItsModel) {
    // A main camera with no targets: nothing for sampler 3.
    Make("Camera", {ComponentRecord(Talvek::TransformSystem::Id).Set("Position", Vector3(0, 10, 0)),
                    ComponentRecord(Talvek::CameraSystem::Id).Set("IsMainCamera", true)});
    auto entity = makeWater(0);
    DrawFrame();
    const void* placeholder = water()->PassByIndex(0).SamplerByIndex(WaterSystem::DepthSampler).Source();
    DrawFrame();
    EXPECT_NE(placeholder, nullptr);
    EXPECT_EQ(water()->PassByIndex(0).SamplerByIndex(WaterSystem::DepthSampler).Source(), placeholder);
    // Only the water goes: the model that stays no longer calls it.
    const unsigned i = index(entity);
    Talvek::ModelHandle model = entity.Get<Talvek::ModelHandle>();
    ASSERT_TRUE(model.Exists());
    EXPECT_FALSE(model.DrawCallback().Empty());
    unsigned* component = system()->ComponentHandle(i);
    system()->DeinitComponent(component);
    system()->DestroyComponent(component);
    EXPECT_TRUE(model.DrawCallback().Empty());
    DrawFrame();
}

}  // namespace
}  // namespace Quillmoor::Test
