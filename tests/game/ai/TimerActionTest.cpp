#include "game/ai/TimerActions.h"
#include "tests/game/ai/ActionFixture.h"

namespace Quillmoor::Testing {
namespace {

using Results = std::vector<int>;

class TimerActionTest : public ActionFixture {
protected:
    void TearDown() override {
        PersistantTimerAction::CounterSource(nullptr, 0);
        ActionFixture::TearDown();
    }
    Talvek::EntityHandle owner() { return make("Owner", {transformAt({0, 0, 0}), Record(BehaviorTreeSystem::Id)}); }

    static inline uint64_t now_ = 0;
};

TEST_F(TimerActionTest, AutoTimersCountFromAFreshEntry) {
    auto entity = owner();
    struct Case {
        const char* type;
        Keys keys;
        float dt;
        Results expected;
    } cases[] = {
        {"A_AutoTimer", {}, 0.1f, {2, 1, 1}},
        {"A_AutoTimer", {{"Time", "0.1"}}, 0.05f, {2, 2, 2, 1, 1}},
        {"A_RandomAutoTimer", {{"TimeMin", "2"}, {"TimeMax", "2"}}, 0.5f, {2, 2, 2, 2, 2, 1}},
    };
    for (const Case& c : cases) {
        auto node = action(c.type, entity, c.keys);
        EXPECT_EQ(runFrames(*node, unsigned(c.expected.size()), c.dt), c.expected) << c.type;
    }
    // A frame without a run starts the wait again.
    auto node = action("A_AutoTimer", entity, {{"Time", "0.1"}});
    EXPECT_EQ(runFrames(*node, 4, 0.05f), (Results{2, 2, 2, 1}));
    frame(0.05f);
    EXPECT_EQ(runFrames(*node, 2, 0.05f), (Results{2, 2}));
}

TEST_F(TimerActionTest, PersistantTimerSucceedsOncePerPeriodOfRealTime) {
    PersistantTimerAction::CounterSource([] { return now_; }, 1000);
    auto entity = owner();
    auto node = action("A_PersistantTimer", entity, {{"Duration", "3"}, {"InitialSuccess", "0"}});
    Results results;
    for (uint64_t at : {1, 3001, 3002, 3003, 6002, 6003}) {
        now_ = at;
        results.push_back(node->Execute(0.0f));
    }
    EXPECT_EQ(results, (Results{2, 2, 1, 2, 2, 1}));

    auto first = action<PersistantTimerAction>("A_PersistantTimer", entity);
    now_ = 7000;
    EXPECT_EQ(first->Execute(0.0f), StatusSuccess);
    EXPECT_EQ(first->Execute(0.0f), StatusFailure);   // no time passed
    EXPECT_FALSE(first->initialSuccess_);
    now_ = 7001;
    EXPECT_EQ(first->Execute(0.0f), StatusSuccess);
}

TEST_F(TimerActionTest, OnHitTimerWaitsOutTheStunUnlessAHitIsPending) {
    auto entity = combatant("Grunt", {0, 0, 0}, combat("ENEMY"), {Record(BehaviorTreeSystem::Id)});
    CombatHandle c = of(entity);
    c.StunTime(0.5f);
    auto node = action("A_OnHitTimer", entity);
    EXPECT_EQ(runFrames(*node, 3, 0.25f), (Results{2, 2, 1}));
    EXPECT_FLOAT_EQ(c.StunTime(), 0.0f);
    c.StunTime(0.5f);
    c.ReactionCode(1);
    EXPECT_EQ(node->Execute(0.25f), StatusSuccess);
    EXPECT_FLOAT_EQ(c.StunTime(), 0.5f);
    EXPECT_EQ(action("A_OnHitTimer", owner())->Execute(0.25f), StatusError);
}

}  // namespace
}  // namespace Quillmoor::Testing
