#include "game/combat/CombatTriggerSystem.h"

#include <string>
#include <vector>

#include "game/combat/CombatEvent.h"
#include "tests/game/combat/CombatFixture.h"
#include "tests/game/physics/NativeMachine.h"
#include "tests/game/physics/SignalCounter.h"

namespace Quillmoor::Testing {
namespace {

class CombatTriggerSystemTest : public CombatFixture {
protected:
    void SetUp() override { RegisterSignalCounter(); }

    // A switch at the origin whose trigger list signals the counter on its own entity.
    Talvek::EntityHandle lever(Record trigger) {
        return combatant("Lever", {0, 0, 0}, combat("SWITCH").Set("Vulnerability", Talvek::FixedString("I")),
                         {trigger, Record(TriggerListSystem::Id).SetStrings("Targets_Name", {""})
                                       .SetStrings("Targets_Component", {"SignalCounter"}),
                          Record(COUNTER_ID)});
    }
    // A blow on the lever as an event of that type would land (only the type differs).
    void hit(int32_t type) {
        CircularAttackEvent disc;
        disc.eventType = type;
        disc.factionMask = CombatFaction::SWITCH;
        disc.radius = 2.0f;
        disc.Fire(system());
    }
    void swing() { hit(CombatEventType::Conic); }
    void strike() { hit(CombatEventType::Lightning); }
};

TEST_F(CombatTriggerSystemTest, FiresOnceTogglesOrFiresAgainAfterItsDelay) {
    // Each case: the trigger's record and what it signals, hit by hit, with the frames between.
    auto once = lever(Record(CombatTriggerSystem::Id).Set("LightningReactive", 1u));
    CombatTriggerHandle onceTrigger = of<CombatTriggerHandle>(once);
    swing();   // a staff blow: not a kind it reacts to
    EXPECT_EQ(signals, 0u);
    strike();
    EXPECT_EQ(signals, 1u);
    strike();   // spent
    EXPECT_EQ(signals, 1u);
    EXPECT_EQ(onceTrigger.State(), CombatTriggerSystem::Spent);

    resetWorld();
    signals = 0;
    auto toggle = lever(Record(CombatTriggerSystem::Id).Set("MeleeReactive", 1u).Set("Toggles", 1u));
    const int32_t states[] = {CombatTriggerSystem::Spent, CombatTriggerSystem::Ready, CombatTriggerSystem::Spent};
    for (unsigned n = 0; n < 3; ++n) {
        swing();
        EXPECT_EQ(signals, n + 1);
        EXPECT_EQ(of<CombatTriggerHandle>(toggle).State(), states[n]);
    }

    // A delay of 2 s: a hit fires at once, and the list again 2 s after the last hit.
    resetWorld();
    signals = 0;
    auto delayed = lever(Record(CombatTriggerSystem::Id).Set("MeleeReactive", 1u).Set("TimeDelay", 2.0f));
    CombatTriggerHandle waiting = of<CombatTriggerHandle>(delayed);
    swing();
    EXPECT_EQ(signals, 1u);
    for (int n = 0; n < 4; ++n) {
        step(0.25f);
    }
    swing();   // at 1 s: fires again and the wait starts over
    EXPECT_EQ(signals, 2u);
    for (int n = 0; n < 7; ++n) {
        step(0.25f);
    }
    EXPECT_EQ(signals, 2u);
    waiting.Enabled(false);   // switched off during the wait: the wait still ends with its signal
    step(0.25f);
    EXPECT_EQ(signals, 3u);
    EXPECT_EQ(waiting.State(), CombatTriggerSystem::Ready);
    swing();
    EXPECT_EQ(signals, 3u);
}

TEST_F(CombatTriggerSystemTest, TheTeleportNeverFiresAndTheNativeSwitchesIt) {
    auto all = lever(Record(CombatTriggerSystem::Id)
                         .Set("MeleeReactive", 1u).Set("SlashReactive", 1u).Set("LightningReactive", 1u)
                         .Set("ChainLightningReactive", 1u).Set("EntangleReactive", 1u).Set("Toggles", 1u));
    auto* triggers = static_cast<CombatTriggerSystem*>(world_->SystemByType(CombatTriggerSystem::Id));
    const unsigned i = *all.ComponentHandle(CombatTriggerSystem::Id);
    for (int32_t type = CombatEventType::Conic; type <= CombatEventType::ChainLightning; ++type) {
        EXPECT_EQ(triggers->Reacts(i, type), type != CombatEventType::Teleport) << type;
    }
    hit(CombatEventType::Teleport);
    EXPECT_EQ(signals, 0u);

    NativeMachine machine(world_.get());
    const auto enable = [&](const std::function<void(HSQUIRRELVM)>& push) {
        EXPECT_EQ(machine.Call(&CombatTriggerSystem::EnableCombatTrigger, push), 1);
    };
    enable([&](HSQUIRRELVM vm) {
        sq_pushfloat(vm, static_cast<SQFloat>(all.Handle()));   // a float id is read as its integer
        sq_pushbool(vm, SQFalse);
    });
    EXPECT_FALSE(of<CombatTriggerHandle>(all).Enabled());
    swing();
    EXPECT_EQ(signals, 0u);
    enable([&](HSQUIRRELVM vm) { sq_pushinteger(vm, all.Handle()); });   // too few: nothing
    enable([&](HSQUIRRELVM vm) {
        sq_pushinteger(vm, all.Handle());
        sq_pushstring(vm, "yes", -1);   // not a bool: nothing
    });
    enable([&](HSQUIRRELVM vm) {
        sq_pushinteger(vm, 9999);   // no such entity
        sq_pushbool(vm, SQTrue);
    });
    EXPECT_FALSE(of<CombatTriggerHandle>(all).Enabled());
    enable([&](HSQUIRRELVM vm) {
        sq_pushinteger(vm, all.Handle());
        sq_pushbool(vm, SQTrue);
    });
    swing();
    EXPECT_EQ(signals, 1u);
}

// A trigger removed from a combatant that stays leaves no listener behind to call.
TEST_F(CombatTriggerSystemTest, ARemovedTriggerStopsListening) {
    auto kept = lever(Record(CombatTriggerSystem::Id).Set("MeleeReactive", 1u).Set("Toggles", 1u));
    auto* triggers = world_->SystemByType(CombatTriggerSystem::Id);
    unsigned* component = kept.ComponentHandle(CombatTriggerSystem::Id);
    triggers->DeinitComponent(component);
    triggers->DestroyComponent(component);
    swing();
    EXPECT_EQ(signals, 0u);
}

}  // namespace
}  // namespace Quillmoor::Testing
