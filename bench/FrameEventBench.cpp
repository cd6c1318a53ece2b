// The per-frame cost of animation frame events: the model update of 500 animated entities,
// each playing one looping clip that carries eight frame events (four camera shakes, with no
// camera to shake, and four hide-or-show events on a child without a model), against the same
// entities with an empty FrameEvent component. The controllers come from a model held in
// memory, so no GPU is needed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/animation/AnimationController.h"
#include "engine/animation/ClipInstance.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/graphics/resources/Model.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/GameFactory.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/framework/GameComponentTypes.h"
#include "game/presentation/FrameEventSystem.h"
#include "tests/engine/animation/ModelFixture.h"
#include "tests/engine/world/ConceptFixture.h"

namespace Quillmoor {
namespace {

using Talvek::ComponentTypeId::Transform;

constexpr unsigned Entities = 500;
constexpr unsigned Joints = 8;
constexpr float Dt = 1.0f / 60;

// A packed record of the type with every attribute at its default.
std::vector<char> packed(unsigned type) {
    // The table gives the record's size and each attribute's offset. Bytes that no attribute
    // writes stay zero, since the vector clears them.
    const Talvek::AttributeTable& table = Talvek::EntitySystem::GetAttributeTable(type);
    std::vector<char> bytes(table.Size());
    for (Talvek::Attribute* attribute : table.Attributes()) {
        attribute->setDefault(bytes.data() + attribute->offset);
    }
    return bytes;
}

// Writes an array attribute as a 4-byte count with the values packed right behind it. Nothing
// checks the length, so the name must exist in the table and the values must fit the attribute's
// space. Callers name T because it can't be deduced from a braced list.
template <class T>
void putArray(std::vector<char>& bytes, const char* name, const std::vector<T>& values) {
    const Talvek::Attribute* attribute = Talvek::EntitySystem::GetAttributeTable(FrameEventSystem::Id).Find(name);
    const auto count = static_cast<uint32_t>(values.size());
    std::memcpy(bytes.data() + attribute->offset, &count, 4);
    std::memcpy(bytes.data() + attribute->offset + 4, values.data(), values.size() * sizeof(T));
}

std::vector<char> events(bool withEvents) {
    std::vector<char> bytes = packed(FrameEventSystem::Id);
    if (withEvents) {
        // The arrays of one event kind run in parallel and must have equal lengths: index 2 is the
        // shake at time 16 with magnitude 0.05 and duration 0.1. All times lie before the clip's
        // last key at 29.
        putArray<float>(bytes, "CameraShake_Time", {2, 9, 16, 23});
        putArray<uint32_t>(bytes, "CameraShake_AnimationId", {0, 0, 0, 0});
        putArray<float>(bytes, "CameraShake_Magnitude", {0.05f, 0.05f, 0.05f, 0.05f});
        putArray<float>(bytes, "CameraShake_Duration", {0.1f, 0.1f, 0.1f, 0.1f});
        putArray<float>(bytes, "ModelVisible_Time", {5, 12, 19, 26});
        putArray<uint32_t>(bytes, "ModelVisible_AnimationId", {0, 0, 0, 0});
        putArray<uint32_t>(bytes, "ModelVisible_ChildId", {0, 0, 0, 0});
        putArray<uint32_t>(bytes, "ModelVisible_Visibility", {0, 1, 0, 1});
    }
    return bytes;
}

// Builds the whole scene in its constructor, so that the timed loop only updates it. Callers must
// check Ready() first: if the model can't be loaded, the constructor stops before making any
// entity.
class EventWorld {
public:
    explicit EventWorld(bool withEvents) {
        std::vector<int32_t> parents(Joints);
        for (unsigned j = 0; j < Joints; ++j) {
            // Makes the joints a single chain: joint 0 gets -1 and so has no parent, joint 1 hangs
            // from 0, and joint 7 from 6.
            parents[j] = static_cast<int32_t>(j) - 1;
        }
        std::vector<Talvek::Test::TrackKeys> tracks(
            Joints, {{0, 29}, {{0, 0.5f, 0}, {0, 0.5f, 0}}, {{0, 0, 0, 1}, {0, 0, 0.1f, 0.99f}}, {}});
        ready_ = Talvek::Test::LoadModelImage(model_, Talvek::Test::MakeModelImage({{parents, {}}}, {{"Strike", 0, 30, 30, tracks}}));
        if (!ready_) {
            return;
        }
        using Talvek::Test::ConceptDesc;
        // An empty "ModelPath" loads nothing: the controllers are set below.
        std::vector<char> model = packed(Talvek::ModelSystem::Id);
        const Talvek::FixedString noPath("");
        // The string object is copied byte for byte into the packed record at the attribute's
        // offset, as putArray does for arrays.
        std::memcpy(model.data() + Talvek::EntitySystem::GetAttributeTable(Talvek::ModelSystem::Id).Find("ModelPath")->offset,
                    &noPath, sizeof(noPath));
        ConceptDesc stick{"Stick", "Stick", {{Transform, packed(Transform)}}, {}};
        // One block describes the drummer and its child and serves all 500 entities. It is a
        // member so that it outlives this constructor.
        block_ = std::make_unique<Talvek::Test::ConceptBlock>(
            ConceptDesc{"Drummer", "Drummer",
                        {{Transform, packed(Transform)},
                         {Talvek::ModelSystem::Id, model},
                         {FrameEventSystem::Id, events(withEvents)}},
                        {stick}});
        for (unsigned i = 0; i < Entities; ++i) {
            Talvek::EntityHandle drummer;
            world_.CreateEntityImmediate(drummer, block_->Root(), Talvek::EntityHandle::None);
            // Each entity has its own controller and so its own playing clip, while all of them
            // share the one model.
            auto* controller = new Talvek::AnimationController(&model_);
            Talvek::ModelHandle(Models(), drummer.ComponentHandle(Talvek::ModelSystem::Id)).Controller(controller);
            // The controller arrived after the component awoke: awake it again for it.
            auto* frameEvents = static_cast<FrameEventSystem*>(world_.SystemByType(FrameEventSystem::Id));
            frameEvents->AwakeComponent(drummer.ComponentHandle(FrameEventSystem::Id));
            Talvek::ClipInstance* clip = nullptr;
            controller->CreateClipInstance(clip, "Strike", 0);
            clip->Play(true);
        }
        // Half a second of full world updates, 30 × 1/60, runs before timing starts, so the
        // measured updates begin with the clips already playing.
        for (int frame = 0; frame < 30; ++frame) {
            world_.Update(Dt);
        }
    }
    // The world is shut down here, while the block and the model still exist; the members are
    // destroyed only after this body.
    ~EventWorld() { world_.Deinit(); }

    bool Ready() const { return ready_; }
    Talvek::ModelSystem* Models() const {
        return static_cast<Talvek::ModelSystem*>(world_.SystemByType(Talvek::ModelSystem::Id));
    }

private:
    bool ready_ = false;
    // Declared before the world and therefore destroyed after it, because the controllers made for
    // the entities point to this model.
    Talvek::Model model_{nullptr, nullptr};
    Talvek::World world_{Talvek::GameFactory::WORLD_PHASES, Talvek::ENGINE_SYSTEM_COUNT + Quillmoor::GAME_SYSTEM_COUNT};
    std::unique_ptr<Talvek::Test::ConceptBlock> block_;
};

// Both benchmarks run through here and differ only in the flag, so the gap between their times is
// the cost of the events. Building the scene falls outside the timed loop.
void runModelUpdate(benchmark::State& state, bool withEvents) {
    EventWorld scene(withEvents);
    if (!scene.Ready()) {
        state.SkipWithError("no scene");
        return;
    }
    for (auto _ : state) {
        // Only the model system is stepped, not the whole world, so transforms, physics and the
        // like stay out of the figure.
        scene.Models()->UpdateModel(Dt);
        // Makes the compiler treat memory as read here, so the update's writes can't be dropped as
        // unused.
        benchmark::ClobberMemory();
    }
    // Counts entities rather than frames: 100 iterations report 50,000 items, which gives a rate
    // per animated entity.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * Entities);
}

void BM_ModelUpdateWithEightFrameEvents(benchmark::State& state) { runModelUpdate(state, true); }
BENCHMARK(BM_ModelUpdateWithEightFrameEvents)->Unit(benchmark::kMicrosecond);

void BM_ModelUpdateWithoutFrameEvents(benchmark::State& state) { runModelUpdate(state, false); }
BENCHMARK(BM_ModelUpdateWithoutFrameEvents)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace Quillmoor
