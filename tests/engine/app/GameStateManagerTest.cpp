#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/GameStateManager.h"

namespace Talvek {
namespace {

using Calls = std::vector<std::string>;

// A game state that logs every call with its name.
class LoggedState : public GameState {
public:
    LoggedState(std::string name, Calls* log) : name_(std::move(name)), log_(log) {}
    void OnEnter() override { add_("Enter"); }
    void OnExit() override { add_("Exit"); }
    void OnUpdate(float dt) override { add_("Update " + std::to_string(static_cast<int>(dt * 1000))); }
    void OnLoad() override { add_("Load"); }
    void OnInit() override { add_("Init"); }
    void OnDeinit() override { add_("Deinit"); }
    void OnUnload() override { add_("Unload"); }

private:
    void add_(const std::string& call) { log_->push_back(name_ + " " + call); }
    std::string name_;
    Calls* log_;
};

// A plain state, which a game-state manager refuses.
class PlainState : public State {
public:
    void OnEnter() override {}
    void OnExit() override {}
    void OnUpdate(float) override {}
};

TEST(GameStateManagerTest, SwitchOrders) {
    Calls log;
    LoggedState a("A", &log), b("B", &log);
    GameStateManager manager(&a);
    EXPECT_EQ(manager.CurrentState(), nullptr);

    struct Step {
        GameState* target;
        Calls expected;
    };
    const Step steps[] = {
        {&a, {"A Enter", "A Load", "A Init"}},                                   // first switch
        {&b, {"A Deinit", "A Unload", "A Exit", "B Enter", "B Load", "B Init"}},  // another state
        {&b, {"B Deinit", "B Exit", "B Enter", "B Init"}},                        // the same state
    };
    bool first = true;
    for (const Step& step : steps) {
        log.clear();
        if (!first) {
            manager.ChangeState(step.target);
            EXPECT_TRUE(log.empty()) << "a switch waits for StateSyncro";
        }
        first = false;
        manager.StateSyncro(nullptr);
        EXPECT_EQ(log, step.expected);
        EXPECT_EQ(manager.CurrentState(), step.target);
        EXPECT_EQ(manager.PendingState(), nullptr);
    }

    log.clear();
    manager.StateSyncro(nullptr);
    manager.Update(0.016f);
    EXPECT_EQ(log, (Calls{"B Update 16"}));

    log.clear();
    manager.Deinit();
    EXPECT_EQ(log, (Calls{"B Deinit", "B Unload", "B Exit"}));
    EXPECT_EQ(manager.CurrentState(), nullptr);
    log.clear();
    manager.Deinit();
    manager.Update(0.016f);
    EXPECT_TRUE(log.empty());
}

TEST(GameStateManagerTest, DestructorDeinitialisesUnloadsAndExits) {
    Calls log;
    LoggedState a("A", &log);
    {
        GameStateManager manager(&a);
        manager.StateSyncro(nullptr);
        log.clear();
    }
    EXPECT_EQ(log, (Calls{"A Deinit", "A Unload", "A Exit"}));
}

TEST(GameStateManagerTest, StateThatIsNotAGameStateIsRefused) {
    Calls log;
    LoggedState a("A", &log);
    PlainState plain;
    GameStateManager manager(&a);
    manager.StateSyncro(nullptr);
    log.clear();
    manager.ChangeState(&plain);
    manager.StateSyncro(nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(manager.CurrentState(), &a);
}

TEST(StateMachineTest, SwitchExitsOldAndEntersNew) {
    Calls log;
    LoggedState a("A", &log), b("B", &log);
    {
        StateMachine machine(&a);
        machine.StateSyncro(nullptr);
        machine.ChangeState(&b);
        machine.StateSyncro(nullptr);
        EXPECT_EQ(log, (Calls{"A Enter", "A Exit", "B Enter"}));
        log.clear();
    }
    EXPECT_EQ(log, (Calls{"B Exit"}));
}

}  // namespace
}  // namespace Talvek
