#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/states/FiniteStateMachine.h"

namespace Talvek {
namespace {

using Calls = std::vector<std::string>;

// The delegates of one numbered state; they log "<id> enter|update <ms>|exit".
struct Probe {
    int id = 0;
    Calls* log = nullptr;
    FiniteStateMachine* machine = nullptr;
    int changeOnEnter = FiniteStateMachine::NONE;
    int changeOnUpdate = FiniteStateMachine::NONE;

    void Enter(void*) {
        log->push_back(std::to_string(id) + " enter");
        if (changeOnEnter != FiniteStateMachine::NONE) {
            machine->ChangeState(changeOnEnter);
        }
    }
    void Update(FiniteStateUpdateParameter p) {
        log->push_back(std::to_string(id) + " update " + std::to_string(static_cast<int>(p.dt * 1000)));
        if (changeOnUpdate != FiniteStateMachine::NONE) {
            machine->ChangeState(changeOnUpdate);
        }
    }
    void Exit(void*) { log->push_back(std::to_string(id) + " exit"); }
};

// A machine of eight states, each bound to its probe.
struct Fixture {
    Calls log;
    FiniteStateMachine machine{0, 8};
    Probe probes[8];
    Fixture() {
        for (int i = 0; i < 8; ++i) {
            probes[i] = Probe{i, &log, &machine};
            machine[i].enter = DelegateEx<void*, void>::FromMethod<Probe, &Probe::Enter>(&probes[i]);
            machine[i].update =
                DelegateEx<FiniteStateUpdateParameter, void>::FromMethod<Probe, &Probe::Update>(&probes[i]);
            machine[i].exit = DelegateEx<void*, void>::FromMethod<Probe, &Probe::Exit>(&probes[i]);
        }
    }
};

TEST(FiniteStateMachineTest, InitialStateIsEnteredByFirstUpdateAndUpdatedByTheSecond) {
    Fixture f;
    EXPECT_EQ(f.machine.CurrentState(), FiniteStateMachine::NONE);
    EXPECT_EQ(f.machine.PendingState(), 0);
    f.machine.Update(0.02f);
    EXPECT_EQ(f.log, (Calls{"0 enter"}));
    f.machine.Update(0.02f);
    EXPECT_EQ(f.log, (Calls{"0 enter", "0 update 20"}));
    EXPECT_EQ(f.machine.PendingState(), FiniteStateMachine::NONE);
}

TEST(FiniteStateMachineTest, ChangesTakeEffectAtTheEndOfTheNextUpdate) {
    struct Case {
        const char* name;
        void (*arrange)(Fixture&);
        Calls expected;  // of the one Update after arranging
    };
    const Case cases[] = {
        {"last request wins",
         [](Fixture& f) {
             f.machine.ChangeState(3);
             f.machine.ChangeState(5);
         },
         {"0 update 10", "0 exit", "5 enter"}},
        {"direct state is updated and exited but was never entered",
         [](Fixture& f) {
             f.machine.CurrentStateDirect(2);
             f.machine.ChangeState(4);
         },
         {"2 update 10", "2 exit", "4 enter"}},
        {"request from the state's own update",
         [](Fixture& f) { f.probes[0].changeOnUpdate = 6; },
         {"0 update 10", "0 exit", "6 enter"}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.machine.Update(0.01f);  // enters 0
        f.log.clear();
        c.arrange(f);
        f.machine.Update(0.01f);
        EXPECT_EQ(f.log, c.expected) << c.name;
    }
}

TEST(FiniteStateMachineTest, RequestFromEnterDelegateWaitsForTheNextUpdate) {
    Fixture f;
    f.probes[0].changeOnEnter = 7;
    f.machine.Update(0.01f);
    EXPECT_EQ(f.machine.CurrentState(), 0);
    EXPECT_EQ(f.machine.PendingState(), 7);
    f.machine.Update(0.01f);
    EXPECT_EQ(f.log, (Calls{"0 enter", "0 update 10", "0 exit", "7 enter"}));
}

TEST(FiniteStateMachineTest, EmptyDelegatesAreSkipped) {
    FiniteStateMachine machine(1, 2);
    machine.Update(0.01f);
    machine.ChangeState(0);
    machine.Update(0.01f);
    EXPECT_EQ(machine.CurrentState(), 0);
}

TEST(FiniteStateMachineTest, AStateOutsideTheTableRunsNothingAndCanBeLeft) {
    Fixture f;
    f.machine.ChangeState(FiniteStateMachine::NONE);
    f.machine.CurrentState(8);
    f.machine.Update(0.01f);
    EXPECT_EQ(f.machine.CurrentState(), 8);
    EXPECT_TRUE(f.log.empty());
    f.machine.CurrentState(3);
    EXPECT_EQ(f.log, (Calls{"3 enter"}));
}

}  // namespace
}  // namespace Talvek
