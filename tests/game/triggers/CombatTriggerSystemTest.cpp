/*
 * Strikes switches and checks how often their combat trigger fires and which state it is left in.
 * Blows go in through strike, time passes through frame, and each firing reaches the entity Echo,
 * whose signals the recorder logs. Results are read from that log and from the trigger's own
 * handle. The log is reached through static calls and outlives a single case, so it has to be
 * emptied before a new count starts.
 */
#include <gtest/gtest.h>

#include "tests/game/level/SignalRecorder.h"
#include "tests/game/level/SwitchFixture.h"
#include "tests/game/physics/NativeMachine.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Testing::Record;
using Testing::SignalRecorder;

class CombatTriggerSystemTest : public Testing::SwitchFixture {
protected:
    void SetUp() override {
        SwitchFixture::SetUp();
        resetWorld();
        make("Echo", {Record(ComponentTypeId::Test)});
    }
    // Constructed with the fixture, so it is in place before SetUp builds the world and Echo.
    SignalRecorder recorder_;
};

// The firings after each blow, by the trigger's flags.
TEST_F(CombatTriggerSystemTest, FiresOnceTogglesOrFiresAgainAfterItsDelay) {
    const struct {
        const char* name;
        Record trigger;
        int32_t blow;
        int firingsAfterThree;   // three blows, 0.5 s apart
        // Read 0.5 s after the third blow, while a 2 s delay is still running.
        int32_t state;
    } cases[] = {
        {"once", Record(CombatTriggerSystem::Id).Set<uint32_t>("MeleeReactive", 1), CombatEventType::Circular, 1,
         CombatTriggerSystem::Spent},
        {"toggles", Record(CombatTriggerSystem::Id).Set<uint32_t>("MeleeReactive", 1).Set<uint32_t>("Toggles", 1),
         CombatEventType::Conic, 3, CombatTriggerSystem::Spent},
        {"not reactive to that kind", Record(CombatTriggerSystem::Id).Set<uint32_t>("LightningReactive", 1),
         CombatEventType::Circular, 0, CombatTriggerSystem::Ready},
        {"lightning", Record(CombatTriggerSystem::Id).Set<uint32_t>("LightningReactive", 1), CombatEventType::Lightning, 1,
         CombatTriggerSystem::Spent},
        {"teleport never", Record(CombatTriggerSystem::Id).Set<uint32_t>("MeleeReactive", 1).Set<uint32_t>("SlashReactive", 1)
                               .Set<uint32_t>("LightningReactive", 1).Set<uint32_t>("EntangleReactive", 1),
         CombatEventType::Teleport, 0, CombatTriggerSystem::Ready},
        {"disabled", Record(CombatTriggerSystem::Id).Set<uint32_t>("MeleeReactive", 1).Set<uint32_t>("Enabled", 0),
         CombatEventType::Circular, 0, CombatTriggerSystem::Ready},
        // Each blow fires and restarts the wait; the delayed firing comes 2 s after the last.
        {"delay", Record(CombatTriggerSystem::Id).Set<uint32_t>("MeleeReactive", 1).Set("TimeDelay", 2.0f),
         CombatEventType::Circular, 3, CombatTriggerSystem::Waiting},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SignalRecorder::log().clear();
        const EntityHandle s = strikeable(std::string("Switch") + c.name, 0.0f, c.trigger, "Echo");
        for (int b = 0; b < 3; ++b) {
            strike(0.0f, c.blow);
            // Five frames of 0.1 s make the 0.5 s between blows, too short for the 2 s delay to
            // run out.
            for (int f = 0; f < 5; ++f) {
                frame(0.1f);
            }
        }
        EXPECT_EQ(SignalRecorder::count("Echo"), c.firingsAfterThree);
        EXPECT_EQ(triggerOf(s).State(), c.state);
        // Another 2.5 s puts the last blow 3 s back, past the 2 s delay, so the late firing makes
        // 3 + 1 = 4.
        for (int f = 0; f < 25; ++f) {
            frame(0.1f);
        }
        if (c.state == CombatTriggerSystem::Waiting) {
            EXPECT_EQ(SignalRecorder::count("Echo"), 4);
            EXPECT_EQ(triggerOf(s).State(), CombatTriggerSystem::Ready);
        }
        // The next case puts its switch at 0 as well; one left standing there could take the same
        // blows and add to Echo's count.
        world_->DestroyEntity(const_cast<EntityHandle&>(s));
        world_->ProcessQueues();
    }
}

// A blow struck while the trigger is off is lost, not saved up: the final count of 1 comes from
// the blow after it is switched on again.
TEST_F(CombatTriggerSystemTest, TheNativeSwitchesEnabled) {
    const EntityHandle s = strikeable("Switch", 0.0f, Record(CombatTriggerSystem::Id).Set<uint32_t>("MeleeReactive", 1), "Echo");
    Testing::NativeMachine vm(world_.get());
    EXPECT_EQ(vm.Call(&CombatTriggerSystem::EnableNative, [&](HSQUIRRELVM v) {
        sq_pushinteger(v, s.Handle());
        sq_pushbool(v, SQFalse);
    }), 1);
    EXPECT_EQ(triggerOf(s).Enabled(), 0u);
    strike(0.0f);
    EXPECT_EQ(SignalRecorder::count("Echo"), 0);
    // 999 is not the switch's handle; the native still leaves one result on the stack.
    EXPECT_EQ(vm.Call(&CombatTriggerSystem::EnableNative, [&](HSQUIRRELVM v) { sq_pushinteger(v, 999); sq_pushbool(v, SQTrue); }), 1);
    EXPECT_EQ(vm.Call(&CombatTriggerSystem::EnableNative, [&](HSQUIRRELVM v) {
        sq_pushinteger(v, s.Handle());
        sq_pushbool(v, SQTrue);
    }), 1);
    strike(0.0f);
    EXPECT_EQ(SignalRecorder::count("Echo"), 1);
}

}  // namespace
}  // namespace Quillmoor
