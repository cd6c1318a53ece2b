/*
 * Strikes several switches and checks when the control watching them signals Echo. The switches
 * are given no target of their own, so Echo's count comes from the control's list alone. Each test
 * makes its switches before the control that names them.
 */
#include <gtest/gtest.h>

#include "game/triggers/TriggerControlSystem.h"
#include "tests/game/level/SignalRecorder.h"
#include "tests/game/level/SwitchFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Testing::Record;
using Testing::SignalRecorder;

class TriggerControlSystemTest : public Testing::SwitchFixture {
protected:
    void SetUp() override {
        SwitchFixture::SetUp();
        resetWorld();
        make("Echo", {Record(ComponentTypeId::Test)});
    }
    void control(const std::vector<std::string>& names) {
        make("Control", {Record(TriggerControlSystem::Id).SetStrings("Trigger_Name", names),
                         Record(TriggerListSystem::Id).SetStrings("Targets_Name", {"Echo"}).SetStrings("Targets_Component", {"Test"})});
    }
    // With no delay a struck switch stays spent; with one it becomes ready again once the time is
    // up.
    static Record melee(float delay = 0.0f) {
        return Record(CombatTriggerSystem::Id).Set<uint32_t>("MeleeReactive", 1).Set("TimeDelay", delay);
    }
    SignalRecorder recorder_;
};

TEST_F(TriggerControlSystemTest, FiresOnceWhenEveryWatchedSwitchIsStruck) {
    strikeable("S1", 0, melee());
    strikeable("S2", 5, melee());
    strikeable("S3", 10, melee());
    // Misspelt matches no switch and does not hold the control back: the three real ones decide.
    control({"S1", "Misspelt", "S2", "", "S3"});
    frame(0.0f);   // the switches' world positions
    for (const float x : {0.0f, 5.0f}) {
        strike(x);
        frame(0.1f);
    }
    EXPECT_EQ(SignalRecorder::count("Echo"), 0);
    strike(10.0f);
    frame(0.1f);
    // A further frame shows that the control does not fire again while its switches stay struck.
    frame(0.1f);
    EXPECT_EQ(SignalRecorder::count("Echo"), 1);
}

TEST_F(TriggerControlSystemTest, ASwitchReadyAgainAfterItsDelayKeepsItWaiting) {
    strikeable("Quick", 0, melee(1.0f));
    strikeable("Slow", 5, melee());
    control({"Quick", "Slow"});
    frame(0.0f);
    strike(0.0f);
    // 2 s pass, so Quick, with its 1 s delay, is ready again before Slow is struck; the two are
    // not struck together.
    for (int f = 0; f < 20; ++f) {
        frame(0.1f);
    }
    strike(5.0f);
    frame(0.1f);
    EXPECT_EQ(SignalRecorder::count("Echo"), 0);
}

TEST_F(TriggerControlSystemTest, NothingWatchedFiresAtOnce) {
    control({"Nobody"});
    frame(0.1f);
    frame(0.1f);
    EXPECT_EQ(SignalRecorder::count("Echo"), 1);
}

}  // namespace
}  // namespace Quillmoor
