// The per-frame cost of animation on 500 animated entities without a GPU: the anim-tree
// update (a three-level tree per entity) against the model update that advances and blends
// the same entities' clips, and 500 attachments rebuilding their rotation from helper joints
// against 500 that copy their joint's matrix as it is, with the pose held or moving every
// frame (and a bare loop of matrix copies).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimTree.h"
#include "engine/animation/AnimTreeSystem.h"
#include "engine/animation/AnimationController.h"
#include "engine/animation/ModelAttachmentSystem.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/graphics/resources/Model.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/GameFactory.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "tests/engine/animation/AnimTreeFixture.h"
#include "tests/engine/world/ConceptFixture.h"

namespace Talvek {
namespace {

constexpr unsigned Entities = 500;
constexpr unsigned Joints = 16;
constexpr float Dt = 1.0f / 60;

// Three levels: a root transition over two transitions, each over two clips.
const char* const TreeSource =
    "AnimTree:\n  Name: State\n  Kind: Transition\n  Duration: 0.3\n  Children:\n"
    "    - Name: Move\n      Kind: Transition\n      Duration: 0.2\n      Children:\n"
    "        - {Name: Walk, Kind: Clip, Animation: Walk, Play: true, Loop: true}\n"
    "        - {Name: Run, Kind: Clip, Animation: Run, Play: true, Loop: true}\n"
    "    - Name: Act\n      Kind: Transition\n      Duration: 0.2\n      Children:\n"
    "        - {Name: Swing, Kind: Clip, Animation: Swing, Play: true, StopAtZero: true}\n"
    "        - {Name: Stab, Kind: Clip, Animation: Stab, Play: true, StopAtZero: true}\n";

// Flips between its two children every second of updates, so fades keep running.
struct Flip {
    unsigned calls = 0;
    static void Get(void* self, unsigned* out) {
        auto* flip = static_cast<Flip*>(self);
        *out = (flip->calls++ / 60) % 2;
    }
};

std::vector<char> packed(unsigned type, const char* name = nullptr, const FixedString& value = FixedString()) {
    const AttributeTable& table = EntitySystem::GetAttributeTable(type);
    std::vector<char> bytes(table.Size());
    for (Attribute* attribute : table.Attributes()) {
        attribute->setDefault(bytes.data() + attribute->offset);
    }
    if (name != nullptr) {
        std::memcpy(bytes.data() + table.Find(name)->offset, &value, sizeof(value));
    }
    return bytes;
}

// Entities with a model, a tree and a child attached to joint 8; the controllers are made here
// from a model held in memory, so no GPU is needed. With helpers, the attachments aim at
// joint 12 with joint 4 fixing the roll.
class AnimatedWorld {
public:
    explicit AnimatedWorld(bool helpers) {
        folder_ = std::filesystem::temp_directory_path() / ("talvek-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_ / "AnimTrees");
        const std::vector<char> tree = Test::BakeAnimTreeText(TreeSource);
        std::ofstream(folder_ / "AnimTrees" / "Bench.atr.bin", std::ios::binary)
            .write(tree.data(), static_cast<std::streamsize>(tree.size()));
        ready_ = DataLocation::Init() && DataLocation::AddLocation(folder_.string()) && buildModel_();
        if (!ready_) {
            return;
        }

        using Test::ConceptDesc;
        ConceptDesc torch{"Torch", "Torch",
                          {{TransformSystem::Id, packed(TransformSystem::Id)},
                           {ModelAttachmentSystem::Id, packed(ModelAttachmentSystem::Id)}},
                          {}};
        block_ = std::make_unique<Test::ConceptBlock>(
            ConceptDesc{"Walker", "Walker",
                        {{TransformSystem::Id, packed(TransformSystem::Id)},
                         {ModelSystem::Id, packed(ModelSystem::Id, "ModelPath", FixedString(""))},
                         {AnimTreeSystem::Id, packed(AnimTreeSystem::Id, "AnimTreePath",
                                                     FixedString("AnimTrees/Bench.atr.bin"))}},
                        {torch}});
        for (unsigned i = 0; i < Entities; ++i) {
            EntityHandle walker;
            world_.CreateEntityImmediate(walker, block_->Root(), EntityHandle::None);
            ModelHandle(Models(), walker.ComponentHandle(ModelSystem::Id)).Controller(new AnimationController(&model_));
        }
        // The first update builds every tree and resolves every attachment for its controller.
        world_.Update(Dt);
        for (auto it = Trees()->ActiveComponentIterator(); it.Valid(); ++it) {
            AnimTreeHandle(Trees(), Trees()->ComponentHandle(*it)).AnimationTree()->BindGetter("State", &flip_, &Flip::Get);
        }
        for (auto it = Attachments()->ActiveComponentIterator(); it.Valid(); ++it) {
            ModelAttachmentHandle attachment(Attachments(), Attachments()->ComponentHandle(*it));
            attachment.BoneId(8);
            attachment.TipHelperId(helpers ? 12 : ModelAttachmentSystem::NoBone);
            attachment.ForwardHelperId(helpers ? 4 : ModelAttachmentSystem::NoBone);
        }
        for (int frame = 0; frame < 30; ++frame) {
            world_.Update(Dt);
        }
    }
    ~AnimatedWorld() {
        world_.Deinit();
        DataLocation::Deinit();
        std::filesystem::remove_all(folder_);
    }

    // False when the data folder or the model could not be set up (the benchmarks then skip).
    bool Ready() const { return ready_; }
    ModelSystem* Models() const { return static_cast<ModelSystem*>(world_.SystemByType(ModelSystem::Id)); }
    AnimTreeSystem* Trees() const { return static_cast<AnimTreeSystem*>(world_.SystemByType(AnimTreeSystem::Id)); }
    ModelAttachmentSystem* Attachments() const {
        return static_cast<ModelAttachmentSystem*>(world_.SystemByType(ModelAttachmentSystem::Id));
    }

private:
    bool buildModel_() {
        std::vector<int32_t> parents(Joints);
        for (unsigned j = 0; j < Joints; ++j) {
            parents[j] = static_cast<int32_t>(j) - 1;
        }
        std::vector<Test::AnimationSpec> animations;
        for (const char* name : {"Walk", "Run", "Swing", "Stab"}) {
            const float bend = 0.05f * static_cast<float>(animations.size() + 1);
            std::vector<Test::TrackKeys> tracks(
                Joints, {{0, 29}, {{0, 0.5f, 0}, {0, 0.5f, 0}}, {{0, 0, 0, 1}, {0, 0, bend, 0.99f}}, {}});
            animations.push_back({name, 0, 30, 30, tracks});
        }
        return Test::LoadModelImage(model_, Test::MakeModelImage({{parents, {}}}, animations));
    }

    std::filesystem::path folder_;
    bool ready_ = false;
    Model model_{nullptr, nullptr};
    World world_{GameFactory::WORLD_PHASES, 32};
    std::unique_ptr<Test::ConceptBlock> block_;
    Flip flip_;
};

void BM_AnimTreeSystemUpdate(benchmark::State& state) {
    AnimatedWorld scene(false);
    if (!scene.Ready()) {
        state.SkipWithError("no scene");
    }
    for (auto _ : state) {
        scene.Trees()->Update(Dt);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * Entities);
}
BENCHMARK(BM_AnimTreeSystemUpdate)->Unit(benchmark::kMicrosecond);

void BM_ModelSystemUpdateModel(benchmark::State& state) {
    AnimatedWorld scene(false);
    if (!scene.Ready()) {
        state.SkipWithError("no scene");
    }
    for (auto _ : state) {
        scene.Models()->UpdateModel(Dt);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * Entities);
}
BENCHMARK(BM_ModelSystemUpdateModel)->Unit(benchmark::kMicrosecond);

void BM_AttachmentsWithHelperFrames(benchmark::State& state) {
    AnimatedWorld scene(true);
    if (!scene.Ready()) {
        state.SkipWithError("no scene");
    }
    for (auto _ : state) {
        scene.Attachments()->Update(Dt);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * Entities);
}
BENCHMARK(BM_AttachmentsWithHelperFrames)->Unit(benchmark::kMicrosecond);

void BM_AttachmentsCopyingTheirJoint(benchmark::State& state) {
    AnimatedWorld scene(false);
    if (!scene.Ready()) {
        state.SkipWithError("no scene");
    }
    for (auto _ : state) {
        scene.Attachments()->Update(Dt);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * Entities);
}
BENCHMARK(BM_AttachmentsCopyingTheirJoint)->Unit(benchmark::kMicrosecond);

// Every frame a new joint frame: each attachment switches between joints 8 and 9, so none
// can keep last frame's rows (what an animated pose costs; the switch is in the figure).
void BM_AttachmentsCopyingAMovingJoint(benchmark::State& state) {
    AnimatedWorld scene(false);
    if (!scene.Ready()) {
        state.SkipWithError("no scene");
    }
    unsigned bone = 8;
    for (auto _ : state) {
        bone = bone == 8 ? 9 : 8;
        for (auto it = scene.Attachments()->ActiveComponentIterator(); it.Valid(); ++it) {
            ModelAttachmentHandle(scene.Attachments(), scene.Attachments()->ComponentHandle(*it)).BoneId(bone);
        }
        scene.Attachments()->Update(Dt);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * Entities);
}
BENCHMARK(BM_AttachmentsCopyingAMovingJoint)->Unit(benchmark::kMicrosecond);

// The floor: 500 joint matrices copied into 500 local matrices, nothing else.
void BM_PlainJointMatrixCopies(benchmark::State& state) {
    std::vector<Matrix> joints(Entities * Joints, Matrix::Identity), locals(Entities);
    for (auto _ : state) {
        for (unsigned i = 0; i < Entities; ++i) {
            locals[i] = joints[i * Joints + 8];
        }
        benchmark::DoNotOptimize(locals.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * Entities);
}
BENCHMARK(BM_PlainJointMatrixCopies)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace Talvek
