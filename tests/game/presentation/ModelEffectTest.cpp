// The model shader effects through whole frames: what each effect leaves in its model's
// constant buffer (read back from the GPU after the frame is drawn), placements outside the
// group, skinned meshes, which effect owns the model's delegate, and dissolve on screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <algorithm>
#include <cctype>

#include "engine/graphics/device/ConstantBuffer.h"
#include "engine/graphics/device/FragmentShader.h"
#include "engine/graphics/device/VertexShader.h"
#include "engine/graphics/resources/ShaderCache.h"
#include "engine/graphics/resources/Material.h"
#include "engine/graphics/resources/Model.h"
#include "engine/graphics/resources/ShaderProgram.h"
#include "game/presentation/CorruptionEffectSystem.h"
#include "game/presentation/DissolveEffectSystem.h"
#include "game/presentation/LightRaySystem.h"
#include "game/presentation/LuminanceControlSystem.h"
#include "game/presentation/ModelEffectContext.h"
#include "tests/game/presentation/LightingFixture.h"
#include "tests/support/GpuReadBack.h"

namespace Quillmoor::Test {
namespace {

using Talvek::Color;
using Talvek::EntityHandle;
using Talvek::Vector2;

// Builds small models with effect components and reads their constant buffers back. The camera
// sits 10 units above the origin and looks straight down, so an entity made by effect() covers the
// middle of the picture. The usual order in a test is effect(), WaitForLoads(), frames(), then
// group(): the program must be loaded before it can be looked up, and the buffer holds an effect's
// values only after a draw.
class ModelEffectTest : public LightingFixture {
protected:
    void SetUp() override {
        LightingFixture::SetUp();
        // One cleared target: the G-buffer shaders show their albedo alone.
        Make("Camera", {ComponentRecord(Talvek::TransformSystem::Id)
                            .Set("Position", Talvek::Vector3(0, 10, 0))
                            .Set("Rotation", Talvek::Vector3(-90, 0, 0)),
                        std::move(ComponentRecord(Talvek::CameraSystem::Id)
                                      .Set("IsMainCamera", true)
                                      .Set("ClearColors", true)
                                      .Set("ClearColor", Color(0, 0, 0, 1))
                                      .Set("Far", 100.0f)
                                      .SetArray("Target_Name", texts({"albedo"}))
                                      .SetArray("Target_Format", texts({"RGBA"})))});
    }

    // A unit box of the material, baked once into the scratch folder.
    std::string box(const std::string& material) {
        // Keeps what follows the last slash, so "Materials/Effects/Beacon.mat.bin" gives
        // "Beacon.mat.bin.sbm". Without a slash rfind returns npos, npos + 1 is 0 and the whole
        // name stays. Materials with the same file name share one baked file, so a second call for
        // a material writes the same file again.
        const std::string name = material.substr(material.rfind('/') + 1) + ".sbm";
        const auto source = scratch_ / "Scratch" / (name + ".yml");
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the reader opens the file. A named stream would still be open, perhaps with unwritten
        // text.
        std::ofstream(source) << "Model:\n  Meshes:\n    - Name: Box\n      Shape: Box\n      Size: [1, 1, 1]\n"
                                 "      Material: "
                              << material << "\n";
        Talvek::Bake::BakeSource reader;
        Talvek::Bake::ImageWriter image;
        EXPECT_TRUE(reader.Open(source.string()));
        EXPECT_TRUE(Talvek::Bake::BakeModel(reader, image));
        // Binary mode keeps the image's bytes free of newline translation. This stream too is
        // closed at the semicolon, so the model is complete on disk before its path is returned.
        std::ofstream(scratch_ / "Scratch" / name, std::ios::binary)
            .write(image.Bytes().data(), std::streamsize(image.Bytes().size()));
        return "Scratch/" + name;
    }
    // An entity at the origin, 4 units wide, with the model and the effect components.
    EntityHandle effect(const std::string& modelPath, std::vector<ComponentRecord> effects) {
        std::vector<ComponentRecord> records{
            ComponentRecord(Talvek::TransformSystem::Id).Set("Scale", Talvek::Vector3(4, 1, 4)),
            ComponentRecord(Talvek::ModelSystem::Id).Set("ModelPath", Talvek::FixedString(modelPath))};
        // The vector was taken by value, so moving its records out leaves a caller's own vector
        // alone unless the caller moved it in.
        for (ComponentRecord& record : effects) {
            records.push_back(std::move(record));
        }
        return Make("Effect", records);
    }
    template <class Handle>
    static Handle of(const EntityHandle& entity) {
        Handle handle = entity.Get<Handle>();
        return handle;
    }
    // Follows the first mesh's material to its shader 0. Null while the model or its material is
    // missing; a model that is present must have at least one mesh.
    static Talvek::ShaderProgram* programOf(const EntityHandle& entity) {
        Talvek::Model* model = of<Talvek::ModelHandle>(entity).GraphicsModel().Get();
        Talvek::Material* material = model != nullptr ? model->Meshes()[0].material.Get() : nullptr;
        return material != nullptr ? material->Shader(0).Get() : nullptr;
    }
    // The group as the last draw left it on the GPU.
    static std::vector<uint8_t> group(const EntityHandle& entity, unsigned index) {
        // An absent program or buffer gives an empty vector, which floats() then turns into its
        // filler values, so a comparison with real numbers fails instead of crashing.
        Talvek::ShaderProgram* program = programOf(entity);
        Talvek::ConstantBuffer* buffer = program != nullptr ? program->Buffer_(index) : nullptr;
        return buffer != nullptr ? Talvek::Test::ReadBuffer(buffer->Buffer_()) : std::vector<uint8_t>();
    }
    // The group's standard contents: what the program's own update writes.
    static std::vector<uint8_t> standard(const EntityHandle& entity, unsigned index) {
        // Needs a loaded program, as the pointer is used unchecked. The update writes into this
        // zero-filled copy in memory, not into the GPU buffer, so the drawn contents stay as they
        // were for comparison.
        Talvek::ShaderProgram* program = programOf(entity);
        std::vector<uint8_t> bytes(program->BufferSize(index));
        program->UpdateConstants(bytes.data(), index);
        return bytes;
    }
    static std::vector<float> floats(const std::vector<uint8_t>& bytes, unsigned offset, unsigned count) {
        // The filler of -99 stays when the range does not fit, so a short buffer shows up as wrong
        // values and nothing is read past its end. Two floats at offset 208, for example, need 216
        // bytes.
        std::vector<float> out(count, -99.0f);
        if (offset + count * 4 <= bytes.size()) {
            std::memcpy(out.data(), bytes.data() + offset, count * 4);
        }
        return out;
    }
    // Frames of dt, each drawn after its seam.
    void frames(int count, float dt = 0.016f) {
        for (int i = 0; i < count; ++i) {
            Frame(dt);
            queue_->Draw();
        }
    }
};

// Runs one table of effects, one entity at a time. Expected floats are checked at their offset
// first; for group 1 the whole buffer is then compared, which also catches stray writes beside
// them.
TEST_F(ModelEffectTest, EachEffectLeavesItsValuesAtItsPlaceInTheGroup) {
    struct Case {
        const char* name;
        std::string material;
        std::vector<ComponentRecord> effects;
        unsigned group;
        unsigned offset;
        std::vector<float> expected;
    };
    const std::string dissolve = "Materials/Effects/StaffGlow.mat.bin";
    const std::string beacon = "Materials/Effects/Beacon.mat.bin";
    std::vector<Case> cases;
    cases.push_back({"dissolve with its defaults", dissolve, {}, 1, 12, {1.0f}});
    cases.back().effects.push_back(ComponentRecord(DissolveEffectSystem::Id));
    cases.push_back({"dissolve at another offset", dissolve, {}, 1, 4, {0.25f}});
    cases.back().effects.push_back(ComponentRecord(DissolveEffectSystem::Id).Set("Amount", 0.25f).Set("ShaderOffset", 4u));
    // No velocity is set, so the ray's scroll offset is still zero after the frames.
    cases.push_back({"a still light ray", "Materials/Effects/LightRay.mat.bin", {}, 0, 208, {0.0f, 0.0f}});
    cases.back().effects.push_back(ComponentRecord(LightRaySystem::Id));
    // The colour takes bytes 16 to 31 and the modifier bytes 32 to 47, eight floats in a row that
    // end exactly at the end of the 48-byte group.
    cases.push_back({"luminance with its modifier", beacon, {}, 1, 16, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f}});
    cases.back().effects.push_back(ComponentRecord(LuminanceControlSystem::Id)
                                       .Set("Color", Color(0.1f, 0.2f, 0.3f, 0.4f))
                                       .Set("Modifier", Color(0.5f, 0.6f, 0.7f, 0.8f))
                                       .Set("AllowsModifiers", 1u));
    // Without "AllowsModifiers" the modifier's bytes keep the shader's own value.
    cases.push_back({"luminance without modifiers", beacon, {}, 1, 16, {0.1f, 0.2f, 0.3f, 0.4f, 1, 1, 1, 1}});
    cases.back().effects.push_back(ComponentRecord(LuminanceControlSystem::Id)
                                       .Set("Color", Color(0.1f, 0.2f, 0.3f, 0.4f))
                                       .Set("Modifier", Color(0.5f, 0.6f, 0.7f, 0.8f)));
    for (Case& c : cases) {
        // Moves the effects out of the case, which is why the loop takes a non-const reference; a
        // case can be built only once.
        const EntityHandle entity = effect(box(c.material), std::move(c.effects));
        WaitForLoads();
        frames(2);
        EXPECT_EQ(floats(group(entity, c.group), c.offset, unsigned(c.expected.size())), c.expected) << c.name;
        // Only the effect's own bytes differ from the program's standard values.
        std::vector<uint8_t> drawn = group(entity, c.group), expected = standard(entity, c.group);
        // Guards the memcpy below, which would otherwise write past the end of a group too small
        // for the expected floats.
        ASSERT_GE(expected.size(), c.offset + c.expected.size() * 4) << c.name;
        std::memcpy(expected.data() + c.offset, c.expected.data(), c.expected.size() * 4);
        // Group 0 is left out of the whole-buffer comparison; for the light ray the check of its
        // own two floats stands alone.
        if (c.group == 1) {
            EXPECT_EQ(drawn, expected) << c.name;
        }
        // The entity goes before the next case is built, and the extra frame takes its removal
        // through a seam, so cases do not draw over one another.
        Remove(entity);
        frames(1);
    }
}

// What the effects write lands where the compiled GLSL reads: every constant of each effect
// program's file, packed back to back, sits at the offset the stage's std140 block gives
// the member of the same name (names compared without case).
TEST_F(ModelEffectTest, EffectProgramsLayTheirBlocksOutAsTheirFilesPackThem) {
    const char* programs[] = {"Shaders/Deferred/GBufferDissolve.sdr.bin", "Shaders/Deferred/GBufferCorruption.sdr.bin",
                              "Shaders/Deferred/GBufferLuminance.sdr.bin", "Shaders/Deferred/LightRay.sdr.bin"};
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
    // plain char can hold.
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return text;
    };
    for (const char* path : programs) {
        Talvek::ShaderProgram* program = shaders_->LoadImmediate(path).Get();
        ASSERT_NE(program, nullptr) << path;
        const Talvek::ShaderProgramData* data = program->Data();
        ASSERT_NE(data, nullptr) << path;
        for (unsigned b = 0; b < data->bufferCount; ++b) {
            // Picks the stage whose block this buffer feeds. An index that matches both takes the
            // vertex stage; one that matches neither fails, because there would be no block to
            // compare with.
            const Talvek::ShaderStage* stage = b == data->vertexBuffer     ? &program->VertexShader()->Stage_()
                                               : b == data->fragmentBuffer ? &program->FragmentShader()->Stage_()
                                                                           : nullptr;
            ASSERT_NE(stage, nullptr) << path << " buffer " << b << " is bound to no stage";
            // Filled anew for each buffer, so a constant is looked up among the members of its own
            // stage and cannot match one left over from another.
            std::map<std::string, int> offsets;
            for (const auto& [name, offset] : Talvek::Test::BlockMemberOffsets(stage->Shader()->program)) {
                offsets[lower(name)] = offset;
            }
            const Talvek::ShaderBufferData& buffer = data->buffers.Get()[b];
            // Running sum of the sizes so far, so the first constant must sit at 0. std140 aligns
            // a vec4 to 16 bytes: a lone float followed by a vec4 packs to offset 4 but is read at
            // 16, and the check below would report it.
            unsigned packed = 0;
            for (unsigned c = 0; c < buffer.constantCount; ++c) {
                const Talvek::ShaderConstantData& constant = buffer.constants.Get()[c];
                const auto found = offsets.find(lower(constant.name));
                ASSERT_NE(found, offsets.end()) << path << ": " << constant.name << " is in no block of its stage";
                EXPECT_EQ(found->second, int(packed)) << path << ": " << constant.name;
                packed += constant.Size();
            }
        }
    }
}

// The corruption offsets start at some phase between 0 and 1, so the test records the start and
// checks the distance travelled. The light ray starts at zero and can be compared directly.
TEST_F(ModelEffectTest, ScrolledOffsetsReachTheShaderAndNeverWrap) {
    const EntityHandle orb = effect(box("Materials/Effects/CorruptedOrb.mat.bin"),
                                    {std::move(ComponentRecord(CorruptionEffectSystem::Id)
                                                   .Set("Velocity", Vector2(0.5f, 0.25f))
                                                   .Set("WebVelocity", Vector2(1.0f, 2.0f))
                                                   .Set("Radius", 0.75f))});
    const EntityHandle twin = effect(box("Materials/Effects/CorruptedOrb.mat.bin"), {ComponentRecord(CorruptionEffectSystem::Id)});
    const EntityHandle ray = effect(box("Materials/Effects/LightRay.mat.bin"),
                                    {std::move(ComponentRecord(LightRaySystem::Id).Set("Velocity", Vector2(1.0f, -2.0f)))});
    WaitForLoads();
    const CorruptionEffectHandle corruption = of<CorruptionEffectHandle>(orb);
    // Copies of the starting offsets, taken before the timed frames move them; the expected values
    // below are built on these.
    const Vector2 a = corruption.OffsetA(), b = corruption.OffsetB();
    for (float v : {a.x, a.y, b.x, b.y}) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
    EXPECT_FALSE(a.x == of<CorruptionEffectHandle>(twin).OffsetA().x && a.y == of<CorruptionEffectHandle>(twin).OffsetA().y)
        << "equal components start out of phase";
    Remove(twin);

    frames(4, 0.5f);   // two seconds
    // Five floats from byte 64: offset A, offset B, then the radius at byte 80. Over two seconds a
    // velocity of (0.5, 0.25) adds (1, 0.5) and a web velocity of (1, 2) adds (2, 4).
    const std::vector<float> drawn = floats(group(orb, 0), 64, 5);
    EXPECT_NEAR(drawn[0], a.x + 1.0f, 1e-5f);
    EXPECT_NEAR(drawn[1], a.y + 0.5f, 1e-5f);
    EXPECT_NEAR(drawn[2], b.x + 2.0f, 1e-5f);
    EXPECT_NEAR(drawn[3], b.y + 4.0f, 1e-5f);
    EXPECT_FLOAT_EQ(drawn[4], 0.75f);
    // Four steps of 0.5 s at (1, -2) sum to (2, -4). These steps are exact in binary floating
    // point, so plain equality holds.
    EXPECT_EQ(floats(group(ray, 0), 208, 2), (std::vector<float>{2.0f, -4.0f})) << "past 1, not wrapped";
}

// The draw reads the copy taken at the seam: what the update thread writes while a frame is
// drawn shows in the next frame.
TEST_F(ModelEffectTest, DrawingReadsTheValuesOfTheLastSeam) {
    const EntityHandle glow = effect(box("Materials/Effects/StaffGlow.mat.bin"), {ComponentRecord(DissolveEffectSystem::Id)});
    WaitForLoads();
    frames(1);
    // A frame taken apart by hand, since frames() leaves no gap between seam and draw. The order
    // is the point of the test: update, seam, queue swap, a late write, and only then the draw.
    world_.Update(0.016f);
    sync_->FinishDeferredCalls();   // the seam
    queue_->SwapQueue(nullptr);
    of<DissolveEffectHandle>(glow).Amount(0.5f);   // the next frame's update, during the draw
    queue_->Draw();
    EXPECT_EQ(floats(group(glow, 1), 12, 1), std::vector<float>{1.0f});
    frames(1);
    EXPECT_EQ(floats(group(glow, 1), 12, 1), std::vector<float>{0.5f});
}

// Each case places an effect where its bytes do not fit, then expects the group to equal the
// program's standard contents. That rules out partial writes as well: in the last case the colour
// alone would fit in bytes 32 to 47, but with the modifier the end is 64, past 48, and neither may
// appear.
TEST_F(ModelEffectTest, BytesOutsideTheGroupAreNotWrittenAndLoggedOnce) {
    struct Case {
        const char* name;
        std::string material;
        ComponentRecord effect;
        // The group to compare afterwards, not always the one the effect aims at: the third case
        // aims at group 2 and checks that group 1 is unchanged.
        unsigned group;
    };
    const std::string dissolve = "Materials/Effects/StaffGlow.mat.bin";   // a 48-byte Surface
    const std::string beacon = "Materials/Effects/Beacon.mat.bin";        // a 48-byte Surface
    // A dissolve amount is four bytes, so offset 45 ends at 49 in a 48-byte group. 0xFFFFFFFE + 4
    // wraps to 2 in 32-bit arithmetic, which a plain "end <= size" test would accept.
    Case cases[] = {
        {"one byte past the end", dissolve, ComponentRecord(DissolveEffectSystem::Id).Set("Amount", 0.5f).Set("ShaderOffset", 45u), 1},
        {"an offset that would wrap", dissolve,
         ComponentRecord(DissolveEffectSystem::Id).Set("Amount", 0.5f).Set("ShaderOffset", 0xFFFFFFFEu), 1},
        {"a group the program lacks", beacon, ComponentRecord(LuminanceControlSystem::Id).Set("ConstantGroup", 2u), 1},
        {"a modifier past the end", beacon,
         ComponentRecord(LuminanceControlSystem::Id).Set("ShaderOffset", 32u).Set("AllowsModifiers", 1u), 1},
    };
    for (Case& c : cases) {
        const EntityHandle entity = effect(box(c.material), {c.effect});
        WaitForLoads();
        ::testing::internal::CaptureStderr();
        // Several frames, so that a message repeated at every draw would appear more than once in
        // the captured text.
        frames(3);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(group(entity, c.group), standard(entity, c.group)) << c.name;
        const size_t first = log.find("nothing is written");
        EXPECT_NE(first, std::string::npos) << c.name;
        // Searches on from just after the first hit. If there was no hit, npos + 1 wraps to 0 and
        // this search finds nothing either, so only the expectation above fails.
        EXPECT_EQ(log.find("nothing is written", first + 1), std::string::npos) << c.name << ": logged once\n" << log;
        Remove(entity);
        frames(1);
    }
}

// A skinned mesh's first group holds its joints: a group-0 effect would refill them away.
TEST_F(ModelEffectTest, AGroupZeroEffectLeavesASkinnedMeshAlone) {
    const EntityHandle capsule =
        effect("Models/TestCapsule.sbm", {std::move(ComponentRecord(CorruptionEffectSystem::Id).Set("Radius", 7.5f))});
    WaitForLoads();
    // A controller shows that the model loaded as a skinned one; without it the checks below would
    // say nothing about joints.
    ASSERT_NE(of<Talvek::ModelHandle>(capsule).Controller(), nullptr);
    ::testing::internal::CaptureStderr();
    frames(2);
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Byte 80 is where the corruption effect puts its radius in an unskinned model's group 0, so
    // 7.5 there would mean the joints had been overwritten.
    EXPECT_NE(floats(group(capsule, 0), 80, 1), std::vector<float>{7.5f});
    EXPECT_NE(log.find("skinned"), std::string::npos) << log;
}

// Which effect awakes last is not assumed: the test asks the model which context is bound and
// works from that. It removes the loser first, when the binding must survive, and then the winner,
// when the binding must be cleared.
TEST_F(ModelEffectTest, TheLastAwokenEffectDrawsAndEachUnbindsOnlyItsOwnDelegate) {
    const EntityHandle both = effect(box("Materials/Effects/Beacon.mat.bin"),
                                     {ComponentRecord(DissolveEffectSystem::Id), ComponentRecord(LuminanceControlSystem::Id)});
    // Asks the model anew at each call, so the same lambda serves before and after the removals.
    const auto bound = [&] { return of<Talvek::ModelHandle>(both).DrawCallback().Object(); };
    // Kept as plain addresses to compare with the bound object; they are never dereferenced, so
    // they may outlive their components here.
    const void* dissolve = of<DissolveEffectHandle>(both).Context();
    const void* luminance = of<LuminanceControlHandle>(both).Context();
    ASSERT_NE(dissolve, nullptr);
    ASSERT_NE(luminance, nullptr);
    ASSERT_TRUE(bound() == dissolve || bound() == luminance);
    const bool dissolveWon = bound() == dissolve;
    world_.RemoveComponent(both.Handle(), dissolveWon ? LuminanceControlSystem::Id : DissolveEffectSystem::Id);
    sync_->FinishDeferredCalls();   // removals run at the seam
    EXPECT_EQ(bound(), dissolveWon ? dissolve : luminance) << "the later effect keeps the model";
    world_.RemoveComponent(both.Handle(), dissolveWon ? DissolveEffectSystem::Id : LuminanceControlSystem::Id);
    sync_->FinishDeferredCalls();
    EXPECT_TRUE(of<Talvek::ModelHandle>(both).DrawCallback().Empty());
    frames(2);   // the contexts go at the seam after their removal

    const EntityHandle bare = Make("Bare", {ComponentRecord(Talvek::TransformSystem::Id), ComponentRecord(DissolveEffectSystem::Id)});
    EXPECT_EQ(of<DissolveEffectHandle>(bare).Context(), nullptr) << "no model, nothing bound";
    frames(1);
}

// Checks the effect on screen at the centre pixel, which the box covers. Going back to 1 after 0
// shows that hiding the model is not permanent and that a changed amount reaches the next drawn
// frame.
TEST_F(ModelEffectTest, DissolveOneShowsTheModelAndZeroHidesIt) {
    const EntityHandle glow = effect(box("Materials/Effects/StaffGlow.mat.bin"), {ComponentRecord(DissolveEffectSystem::Id)});
    DissolveEffectHandle dissolve = of<DissolveEffectHandle>(glow);
    // The clear value is the camera's own clear colour, opaque black, so a hidden box leaves just
    // the background.
    const Talvek::Test::Rgba gold{255, 200, 90, 255}, clear{0, 0, 0, 255};
    struct Step {
        float amount;
        Talvek::Test::Rgba expected;
    } steps[] = {{1.0f, gold}, {0.0f, clear}, {1.0f, gold}};
    for (const Step& step : steps) {
        dissolve.Amount(step.amount);
        Talvek::RenderTarget* target = DrawFrame();
        EXPECT_TRUE(Talvek::Test::Near(At(target, Width / 2, Height / 2), step.expected)) << step.amount;
    }
}

}  // namespace
}  // namespace Quillmoor::Test
