/*
 * Moves a named tracker entity in and out of turned, scaled boxes and checks when the box trigger
 * signals. A firing goes from the trigger to the trigger list on the same gate entity, and from
 * there to a counter component that the file registers as a type of its own. SetUp has to register
 * that type's name before a gate is made, since the list names its target type as a string. The
 * last test calls a trigger list directly, with no box involved.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/GameComponentTypes.h"
#include "game/triggers/OBBTriggerSystem.h"
#include "game/triggers/TriggerListSystem.h"
#include "tests/game/physics/EntityFixture.h"
#include "tests/game/physics/NativeMachine.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::TransformHandle;
using Talvek::Vector3;
using Testing::Record;

// A receiver of the level signal that counts it, under a component-type name of its own.
constexpr unsigned COUNTER_ID = 18 + Quillmoor::GAME_SYSTEM_COUNT;
// One total for all counter components, so a test that builds several gates sets it back to 0
// before it counts.
unsigned signals = 0;

class CounterSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = COUNTER_ID;
    static EntitySystem* Create() { return new CounterSystem; }
    unsigned SystemId() const override { return Id; }
    bool Init() override { return PostInit(); }
    // The component passed in is ignored: a signal to any entity's counter adds one to the same
    // total.
    void TriggerComponent(unsigned*) override { ++signals; }
};
// Built during static initialisation, so the factory function is registered before the tests run.
const Talvek::SystemRegistrar counterRegistrar(COUNTER_ID, &CounterSystem::Create);

class OBBTriggerSystemTest : public Testing::EntityFixture {
protected:
    void SetUp() override {
        std::vector<std::string> names(Quillmoor::ComponentTypeNames, Quillmoor::ComponentTypeNames + Quillmoor::GAME_SYSTEM_COUNT);
        // Goes in last, at index GAME_SYSTEM_COUNT; COUNTER_ID is that same index plus 18, so the
        // name must stay at the end of the list.
        names.push_back("SignalCounter");
        Talvek::HashTable<std::string, unsigned> ids = Quillmoor::ComponentTypeNameTable;
        ids.Insert("SignalCounter", COUNTER_ID);
        Talvek::GameFactory::RegisterUserSystems(static_cast<unsigned>(names.size()), names.data(), ids);
        signals = 0;
    }

    // A tracker and a trigger box that signals the counter on its own entity.
    EntityHandle makeTrigger(const std::string& tracker, const Record& transform, const Record& box) {
        // Starts far from the gates, which stand at the origin or at (10, 0, 10), so that entry
        // happens only when a test moves the tracker.
        make(tracker, {transformAt({50, 0, 50})});
        return make("Gate" + tracker, {transform, box,
                                       Record(TriggerListSystem::Id).SetStrings("Targets_Name", {""})
                                           .SetStrings("Targets_Component", {"SignalCounter"}),
                                       Record(COUNTER_ID)});
    }
    // Sets the tracker's name alone; a test chains Size or Repeat onto the result where the
    // default will not do.
    static Record box(const std::string& tracker) {
        return Record(OBBTriggerSystem::Id).Set("TrackerName", Talvek::FixedString(tracker));
    }
    // Puts the named tracker at a point and runs one update.
    void trackerAt(const std::string& tracker, const Vector3& at) {
        EntityHandle entity;
        world_->EntityByName(entity, tracker);
        handleOf<TransformHandle>(entity).Position(at);
        // One update is one look at the tracker, so each call counts as a single observed
        // position.
        world_->Update(1.0f / 60.0f);
    }
    static OBBTriggerHandle trigger(const EntityHandle& gate) { return handleOf<OBBTriggerHandle>(gate); }
};

// Size is the full edge, so a size of 1 reaches 0.5 from the centre, and a scale of 2 takes that
// to 1.0: 0.99 is inside, 1.01 outside. Turned 90 degrees about y, the edge of 4 lies along z and
// covers 1.9 there, while x is left with a reach of 0.5.
TEST_F(OBBTriggerSystemTest, TheTrackerIsInsideTheScaledTurnedBoxUpToItsFaces) {
    struct Case {
        const char* name;
        Vector3 scale;
        Vector3 rotation;
        Vector3 size;
        // An offset from the gate's centre, not a world position.
        Vector3 tracker;
        bool fires;
    };
    const Case cases[] = {
        {"on a face", {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, {0.5f, 0, 0}, true},
        {"just past a face", {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, {0.5001f, 0, 0}, false},
        {"on the top face", {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, {0, 0.5f, 0}, true},
        {"scaled by 2 in x", {2, 1, 1}, {0, 0, 0}, {1, 1, 1}, {0.99f, 0, 0}, true},
        {"scaled by 2, past it", {2, 1, 1}, {0, 0, 0}, {1, 1, 1}, {1.01f, 0, 0}, false},
        {"a long box turned onto z", {1, 1, 1}, {0, 90, 0}, {4, 1, 1}, {0, 0, 1.9f}, true},
        {"a long box turned off x", {1, 1, 1}, {0, 90, 0}, {4, 1, 1}, {1.9f, 0, 0}, false},
        {"a box with a zero edge never fires", {1, 1, 1}, {0, 0, 0}, {1, 0, 1}, {0, 0, 0}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gates of earlier cases stay in the world, so each case needs a tracker name of its own
        // to keep them from reacting to this one.
        const std::string tracker = "Tracker" + std::to_string(n++);
        const Record transform = transformAt({10, 0, 10}, c.rotation).Set("Scale", c.scale);
        const EntityHandle gate = makeTrigger(tracker, transform, box(tracker).Set("Size", c.size));
        signals = 0;
        // 10 + 0.5 is exact in floating point, so the face cases test the boundary itself and not
        // a rounded neighbour.
        trackerAt(tracker, Vector3(10, 0, 10) + c.tracker);
        EXPECT_EQ(signals, c.fires ? 1u : 0u);
        EXPECT_EQ(trigger(gate).Fired(), c.fires);
    }
}

TEST_F(OBBTriggerSystemTest, ATriggerFiresOncePerEntryAndWithoutRepeatOnlyOnce) {
    for (const bool repeat : {true, false}) {
        SCOPED_TRACE(repeat ? "Repeat" : "once");
        const std::string tracker = repeat ? "Repeater" : "Once";
        makeTrigger(tracker, transformAt({0, 0, 0}), box(tracker).Set<uint32_t>("Repeat", repeat ? 1u : 0u));
        // In the second round the Repeater gate is still there with its tracker inside; having
        // fired already, it adds nothing to this count.
        signals = 0;
        for (int n = 0; n < 3; ++n) {
            trackerAt(tracker, {0, 0, 0});
        }
        EXPECT_EQ(signals, 1u) << "staying inside";
        trackerAt(tracker, {3, 0, 0});
        trackerAt(tracker, {0.2f, 0, 0});
        EXPECT_EQ(signals, repeat ? 2u : 1u);
    }
}

// The fired mark is cleared only when an enabled trigger sees its tracker outside. Leaving and
// returning while it is off therefore changes nothing, and the count stays at 1 until the tracker
// goes out and in again with the trigger on.
TEST_F(OBBTriggerSystemTest, ADisabledTriggerKeepsItsStateAndReArmsOnlyWhileEnabled) {
    const EntityHandle gate = makeTrigger("Walker", transformAt({0, 0, 0}), box("Walker"));
    trackerAt("Walker", {0, 0, 0});
    ASSERT_EQ(signals, 1u);
    OBBTriggerHandle handle = trigger(gate);
    handle.Enabled(false);
    trackerAt("Walker", {5, 0, 0});   // out, unseen
    trackerAt("Walker", {0, 0, 0});
    handle.Enabled(true);
    trackerAt("Walker", {0, 0, 0});
    EXPECT_EQ(signals, 1u) << "still fired from the first entry";
    trackerAt("Walker", {5, 0, 0});
    trackerAt("Walker", {0, 0, 0});
    EXPECT_EQ(signals, 2u);
}

TEST_F(OBBTriggerSystemTest, TheNativeSwitchesATriggerAndIgnoresEntitiesWithoutOne) {
    const EntityHandle gate = makeTrigger("Walker", transformAt({0, 0, 0}), box("Walker"));
    EntityHandle walker;
    world_->EntityByName(walker, "Walker");
    Testing::NativeMachine machine(world_.get());
    // Pushes the entity handle first and the switch second, the order in which the native takes
    // its arguments.
    auto call = [&](const EntityHandle& entity, SQBool on) {
        return machine.Call(&OBBTriggerSystem::EnableOBBTrigger, [&](HSQUIRRELVM vm) {
            sq_pushinteger(vm, static_cast<SQInteger>(entity.Handle()));
            sq_pushbool(vm, on);
        });
    };
    EXPECT_EQ(call(gate, SQFalse), 1) << "one result: the last argument";
    EXPECT_FALSE(trigger(gate).Enabled());
    // The walker has a transform but no trigger: the call still gives its one result, and the gate
    // stays off.
    EXPECT_EQ(call(walker, SQTrue), 1);
    EXPECT_FALSE(trigger(gate).Enabled());
    // Written out because the helper above can push only a bool as the second argument.
    machine.Call(&OBBTriggerSystem::EnableOBBTrigger, [&](HSQUIRRELVM vm) {
        sq_pushinteger(vm, static_cast<SQInteger>(gate.Handle()));
        sq_pushinteger(vm, 1);
    });
    EXPECT_FALSE(trigger(gate).Enabled()) << "an integer is not a bool";
    EXPECT_EQ(call(gate, SQTrue), 1);
    EXPECT_TRUE(trigger(gate).Enabled());
}

// Names and types pair up by index. Nobody does not exist, NoSuchType is not a type, and Target
// has no Transform, so the first three pairs are skipped. The last two are the same pair, and each
// counts: 2 signals.
TEST_F(OBBTriggerSystemTest, ATriggerListSignalsItsTargetsInOrderAndSkipsWhatItCannotFind) {
    const EntityHandle target = make("Target", {Record(COUNTER_ID)});
    (void)target;
    const EntityHandle list = make("List", {Record(TriggerListSystem::Id)
                                                .SetStrings("Targets_Name", {"Nobody", "Target", "Target", "Target", "Target"})
                                                .SetStrings("Targets_Component", {"SignalCounter", "NoSuchType", "Transform",
                                                                                  "SignalCounter", "SignalCounter"})});
    TriggerListHandle handle = list.Get<TriggerListHandle>();
    ASSERT_TRUE(handle.Exists());
    handle.Trigger();
    EXPECT_EQ(signals, 2u);
    TriggerListHandle().Trigger();   // an empty handle does nothing
    EXPECT_EQ(signals, 2u);
}

}  // namespace
}  // namespace Quillmoor
