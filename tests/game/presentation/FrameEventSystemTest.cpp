/*
 * Checks how frame events described in a component's arrays reach the model's animation controller
 * as one callback list per animation, and how those callbacks fire. The tests build an entity from
 * a record, then either read the controller's lists and the system's pools directly, or play a
 * clip, step frames and look at the outcome: the child's visible flag or the camera's shake.
 * Events live in pools shared by the components, so growth, removal and reuse of slots by one
 * entity are checked against the lists of another. Removals, destruction and model reloads are
 * followed by Seam() before their results are read.
 */
#include "game/presentation/FrameEventSystem.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "game/presentation/CameraShakeSystem.h"
#include "tests/game/presentation/AnimatedWorldFixture.h"

namespace Quillmoor::Test {
namespace {

using Talvek::AnimationController;
using Talvek::EntityHandle;
using Talvek::FixedString;
using Talvek::ModelHandle;

// CameraShake events of animation `animation` at the given frames.
ComponentRecord shakes(const std::vector<float>& times, unsigned animation = AnimatedWorldFixture::BOW) {
    // The four arrays get one length, because an event is one index read across all of them. A
    // test can chain another SetArray to the result to break that, as the ragged case does.
    const auto n = times.size();
    return ComponentRecord(FrameEventSystem::Id)
        .SetArray("CameraShake_Time", times)
        .SetArray("CameraShake_AnimationId", std::vector<uint32_t>(n, animation))
        .SetArray("CameraShake_Magnitude", std::vector<float>(n, 0.05f))
        .SetArray("CameraShake_Duration", std::vector<float>(n, 0.5f));
}

class FrameEventSystemTest : public AnimatedWorldFixture {
protected:
    // A Keeper carrying the events, with one modelled child (child 0).
    EntityHandle keeper(const ComponentRecord& events) {
        // The parent has to be made first, since the child is attached through its handle. Events
        // that name child 0 are therefore handed over before that child is made.
        const EntityHandle entity = Make("Keeper", {TransformAt({0, 0, 0}), ModelOf(KEEPER), events});
        Make("Stick", {TransformAt({0, 1, 0}), ModelOf(KEEPER)}, entity.Handle());
        return entity;
    }
    FrameEventSystem& system() { return *static_cast<FrameEventSystem*>(world_.SystemByType(FrameEventSystem::Id)); }
    // Valid only while the entity has the component, as its handle is dereferenced to get the row.
    unsigned row(const EntityHandle& entity) { return *entity.ComponentHandle(FrameEventSystem::Id); }
    static unsigned stickVisible(const EntityHandle& keeper) { return HandleOf<ModelHandle>(keeper.Child(0)).Visible(); }
    // Keeps the order of the list, so comparing the result also checks that the controller holds
    // the events sorted by time.
    static std::vector<float> times(const AnimationController::FrameEventList& list) {
        std::vector<float> out;
        for (const auto& event : list) {
            out.push_back(event.first);
        }
        return out;
    }
    // An entry is a time paired with a callback and its flag. True means that the event is skipped
    // when the clip is stopped before reaching it.
    static std::vector<bool> stops(const AnimationController::FrameEventList& list) {
        std::vector<bool> out;
        for (const auto& event : list) {
            out.push_back(event.second.second);
        }
        return out;
    }
    // shakes() gives a duration of 0.5 and the tests step 0.1 or 0.2 before looking, so a shake
    // that started is still running when it is read.
    bool shaking(const EntityHandle& camera) { return HandleOf<CameraShakeHandle>(camera).Remaining() > 0.0f; }
};

TEST_F(FrameEventSystemTest, EveryKindOfOneAnimationSharesOneSortedListWithItsKindsStopFlag) {
    const EntityHandle entity = keeper(
        shakes({5}, BOW)
            .SetArray<float>("ModelVisible_Time", {2})
            .SetArray<uint32_t>("ModelVisible_AnimationId", {BOW})
            .SetArray<uint32_t>("ModelVisible_ChildId", {0})
            .SetArray<uint32_t>("ModelVisible_Visibility", {1})
            .SetArray<float>("Particle_Time", {4, 1})
            .SetArray<uint32_t>("Particle_AnimationId", {BOW, IDLE})
            .SetArray<uint32_t>("Particle_Enable", {1, 0})
            .SetArray<uint32_t>("Particle_EntityId", {0, 0})
            .SetArray<float>("Sound_Time", {3})
            .SetArray<uint32_t>("Sound_AnimationId", {IDLE})
            .SetArray<uint32_t>("Sound_EntityId", {0})
            .SetArray<FixedString>("Sound_Name", {FixedString("Drum")}));
    AnimationController* controller = ControllerOf(entity);
    ASSERT_NE(controller, nullptr);
    // Time 2 is the visibility event, 4 the first particle event and 5 the shake: three kinds
    // merged by time, whatever order the record lists them in.
    EXPECT_EQ(times(controller->FrameEventCallbacks(BOW)), (std::vector<float>{2, 4, 5}));
    EXPECT_EQ(stops(controller->FrameEventCallbacks(BOW)), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(times(controller->FrameEventCallbacks(IDLE)), (std::vector<float>{1, 3}));
    // Time 1 is the second particle event, which has Enable 0 and so does not skip stops, unlike
    // the one with Enable 1 at time 4 above. The flag depends on the event's value as well as on
    // its kind.
    EXPECT_EQ(stops(controller->FrameEventCallbacks(IDLE)), (std::vector<bool>{false, true}))
        << "particles switched off still go off at a stop";
    EXPECT_EQ(system().Table(row(entity)).BucketCount(), 23u);
}

// The hide at frame 0 fires on the first update (the comparison is strict), the show (any
// visibility but 0) once frame 15 is passed, and both again on the next pass of the loop.
TEST_F(FrameEventSystemTest, EventsFireAsALoopingClipPassesTheirFramesOnEveryPass) {
    const EntityHandle entity = keeper(ComponentRecord(FrameEventSystem::Id)
                                           .SetArray<float>("ModelVisible_Time", {0, 15})
                                           .SetArray<uint32_t>("ModelVisible_AnimationId", {BOW, BOW})
                                           .SetArray<uint32_t>("ModelVisible_ChildId", {0, 0})
                                           .SetArray<uint32_t>("ModelVisible_Visibility", {0, 2}));
    ASSERT_NE(Play(entity, "Bow", true), nullptr);
    std::vector<unsigned> seen;
    // Twenty updates of three animation frames make 60, enough for the clip to loop and pass frame
    // 15 a second time.
    for (int frame = 0; frame < 20; ++frame) {
        Frame(0.1f);   // three animation frames
        // Only changes are recorded, so the expected list does not depend on how many updates a
        // state lasts. The first entry is taken after the first update, when the hide at frame 0
        // has already fired.
        if (seen.empty() || seen.back() != stickVisible(entity)) {
            seen.push_back(stickVisible(entity));
        }
    }
    EXPECT_EQ(seen, (std::vector<unsigned>{0, 1, 0, 1}));
}

// A stopped clip fires the events it has not reached unless they skip stops: the hide goes
// off, the shake does not.
TEST_F(FrameEventSystemTest, AStoppedClipFiresOnlyTheEventsThatDoNotSkipStops) {
    const EntityHandle camera = MakeCamera(-10);
    const EntityHandle entity = keeper(shakes({20})
                                           .SetArray<float>("ModelVisible_Time", {20})
                                           .SetArray<uint32_t>("ModelVisible_AnimationId", {BOW})
                                           .SetArray<uint32_t>("ModelVisible_ChildId", {0})
                                           .SetArray<uint32_t>("ModelVisible_Visibility", {0}));
    // The clip gets to about frame 3 before the stop, so both events at frame 20 are still ahead
    // of it.
    Talvek::ClipInstance* clip = Play(entity, "Bow", false);
    Frame(0.1f);
    // The child starts out visible; without this check the 0 below could be a state it had all
    // along.
    EXPECT_EQ(stickVisible(entity), 1u);
    clip->Stop();
    // No frame is stepped after Stop(), so the hide has to fire inside that call.
    EXPECT_EQ(stickVisible(entity), 0u);
    EXPECT_FALSE(shaking(camera));
}

// The 101st shake event alive grows the pool and moves every record: each component's list
// is rebuilt to point at the new storage, every event once, and they still fire.
TEST_F(FrameEventSystemTest, TheEventThatGrowsThePoolRebindsEveryComponentOnce) {
    const EntityHandle camera = MakeCamera(-10);
    // The 41 times stay 0, so the second list is made of equal times, and none of its events may
    // be merged or dropped. 60 + 41 = 101 is one more than the first 100 slots hold.
    std::vector<float> sixty(60), fortyOne(41);
    for (size_t k = 0; k < sixty.size(); ++k) {
        sixty[k] = 0.5f * static_cast<float>(k);
    }
    const EntityHandle first = keeper(shakes(sixty));
    EXPECT_EQ(system().Pool(FrameEventSystem::CameraShakeKind).Size(), 100u);
    const EntityHandle second = keeper(shakes(fortyOne));
    const auto& pool = system().Pool(FrameEventSystem::CameraShakeKind);
    EXPECT_EQ(pool.Size(), 200u);
    EXPECT_EQ(pool.Used(), 101);
    for (const auto& [entity, count] : {std::pair{first, 60u}, std::pair{second, 41u}}) {
        const auto& list = ControllerOf(entity)->FrameEventCallbacks(BOW);
        ASSERT_EQ(list.size(), count);
        // A set drops repeats. With the list's length already equal to the count, a set of the
        // same size proves that no event is bound twice and none is left out.
        std::set<unsigned> events;
        for (const auto& event : list) {
            const auto* record = static_cast<const FrameEventRecord*>(event.second.first.Object());
            const auto& slots = system().Slots(FrameEventSystem::CameraShakeKind, row(entity));
            // A record's event number indexes the component's slots, and the slot indexes the
            // pool. Comparing addresses catches a callback still bound to the storage from before
            // the growth.
            EXPECT_EQ(record, &pool[slots[record->event]]) << "a record of the grown pool";
            EXPECT_EQ(record->component, entity.ComponentHandle(FrameEventSystem::Id));
            events.insert(record->event);
        }
        EXPECT_EQ(events.size(), count);
    }
    // The second entity's events all sit at frame 0, so a single update is enough to fire them
    // through the rebound callbacks.
    Play(second, "Bow", false);
    Frame(0.1f);
    EXPECT_TRUE(shaking(camera));
}

// Removing the component takes its lists out of the model's controller (which would call
// freed records otherwise) and frees its slots, which the next component reuses lowest first.
TEST_F(FrameEventSystemTest, RemovalTakesTheListsOutAndFreesTheSlotsForTheNext) {
    const EntityHandle camera = MakeCamera(-10);
    const EntityHandle first = keeper(shakes({0, 1, 2}));
    const EntityHandle second = keeper(shakes({0, 1}));
    world_.RemoveComponent(first.Handle(), FrameEventSystem::Id);
    Seam();
    EXPECT_TRUE(ControllerOf(first)->FrameEventCallbacks(BOW).empty());
    // Three of the five events are gone; the two left belong to the second entity.
    EXPECT_EQ(system().Pool(FrameEventSystem::CameraShakeKind).Used(), 2);
    Play(first, "Bow", true);
    // Six animation frames, past the removed events at 0, 1 and 2, so a callback left behind would
    // have shaken the camera.
    Frame(0.2f);
    EXPECT_FALSE(shaking(camera));

    const EntityHandle third = keeper(shakes({4, 5}));
    // Slots 0, 1 and 2 were freed, and two new events take 0 and 1. The second entity's list must
    // not notice.
    EXPECT_EQ(system().Slots(FrameEventSystem::CameraShakeKind, row(third)), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(ControllerOf(second)->FrameEventCallbacks(BOW).size(), 2u);

    EntityHandle gone = second;
    world_.DestroyEntity(gone);
    Seam();
    // Nothing is compared here: the update just has to run through with the entity and its lists
    // gone.
    Frame();
}

TEST_F(FrameEventSystemTest, AReloadedModelGetsTheListsOnItsNewController) {
    const EntityHandle entity = keeper(shakes({3, 1}));
    auto model = HandleOf<ModelHandle>(entity);
    const uint32_t serial = model.ControllerSerial();
    model.ModelPath(FixedString(KEEPER));
    Seam();
    // Setting the same path again still has to give a new controller. If it did not, the old one's
    // list would satisfy the last check and prove nothing.
    ASSERT_NE(model.ControllerSerial(), serial);
    Frame();
    ASSERT_NE(model.Controller(), nullptr);
    EXPECT_EQ(times(model.Controller()->FrameEventCallbacks(BOW)), (std::vector<float>{1, 3}));
}

TEST_F(FrameEventSystemTest, NoModelOrNoEventsTakesNoSlots) {
    const EntityHandle bare = Make("Bare", {TransformAt({0, 0, 0}), shakes({1, 2})});
    const EntityHandle empty = keeper(ComponentRecord(FrameEventSystem::Id));
    // Arrays of unequal length: only the events that all four describe.
    const EntityHandle ragged = keeper(shakes({1, 2, 3}).SetArray<float>("CameraShake_Duration", {0.1f}));
    EXPECT_TRUE(system().Slots(FrameEventSystem::CameraShakeKind, row(bare)).empty());
    EXPECT_TRUE(system().Table(row(empty)).Empty());
    EXPECT_EQ(ControllerOf(ragged)->FrameEventCallbacks(BOW).size(), 1u);
    EXPECT_EQ(system().Pool(FrameEventSystem::CameraShakeKind).Used(), 1);
    // This component never took a slot, so removing it must not free the one that the ragged
    // entity holds.
    world_.RemoveComponent(bare.Handle(), FrameEventSystem::Id);
    Seam();
    EXPECT_EQ(system().Pool(FrameEventSystem::CameraShakeKind).Used(), 1);
}

}  // namespace
}  // namespace Quillmoor::Test
