#include <functional>

#include "game/ai/EnemyStateActions.h"
#include "game/enemies/CustomStateSystem.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"
#include "tests/game/ai/ActionFixture.h"

namespace Quillmoor::Testing {
namespace {

using Results = std::vector<int>;

class EnemyStateActionTest : public ActionFixture {
protected:
    Talvek::EntityHandle enemy() {
        return make("Grunt", {transformAt({0, 0, 0}), Record(EnemySystem::Id), Record(BehaviorTreeSystem::Id),
                              Record(KinematicBodySystem::Id),
                              Record(CustomStateSystem::Id).SetStrings("StateNames", {"Calm", "Alert"})});
    }
};

TEST_F(EnemyStateActionTest, SettersWriteTheBlackboard) {
    auto owner = enemy();
    EnemyHandle e = handleOf<EnemyHandle>(owner);
    struct Case {
        const char* type;
        Keys keys;
        std::function<int32_t()> read;
        int32_t expected;
    } cases[] = {
        {"A_SetStateEnemy", {{"State", "Attack"}}, [&] { return e.State(); }, EnemyState::Attack},
        {"A_SetStateEnemy", {}, [&] { return e.State(); }, EnemyState::Idle},
        {"A_SetStateEnemy", {{"State", "attack"}}, [&] { return e.State(); }, EnemyState::Birth},
        {"A_SetAggressiveEnemy", {}, [&] { return e.Aggressive(); }, 1},
        {"A_SetAggressiveEnemy", {{"Aggressive", "7"}}, [&] { return e.Aggressive(); }, 7},
        {"A_SetGuard", {{"Guard", "1"}}, [&] { return int32_t(e.Guard()); }, 1},
        {"A_SetGuard", {}, [&] { return int32_t(e.Guard()); }, 0},
        {"A_SetAnimEnemy", {{"State", "3"}}, [&] { return e.AnimState(); }, 3},
        {"A_SetAnimEnemy", {{"Transition", "Attack States"}, {"State", "2"}}, [&] { return e.AnimAttackState(); }, 2},
        {"A_SetAnimEnemy", {{"Transition", "state"}, {"State", "9"}}, [&] { return e.AnimState(); }, 3},
        {"A_SetSpecialID", {{"SpecialID", "5"}}, [&] { return int32_t(BehaviorTreeSystem::SpecialId(owner)); }, 5},
        {"A_SetCustomState", {{"State", "Alert"}}, [&] { return handleOf<CustomStateHandle>(owner).Index(); }, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(action(c.type, owner, c.keys)->Execute(0.0f), StatusSuccess) << c.type;
        EXPECT_EQ(c.read(), c.expected) << c.type << " " << testing::PrintToString(c.keys);
    }
    auto bare = make("Bare", {transformAt({0, 0, 0})});
    for (const char* type : {"A_SetStateEnemy", "A_SetAggressiveEnemy", "A_SetGuard", "A_StateTimerEnemy", "A_UpdateCharge"}) {
        EXPECT_EQ(action(type, bare)->Execute(0.0f), StatusError) << type;
    }
    EXPECT_EQ(action("A_SetCustomState", bare, {{"State", "Alert"}})->Execute(0.0f), StatusFailure);
}

TEST_F(EnemyStateActionTest, StateTimerCountsWhileTheStateTwoUpdatesBackHolds) {
    auto owner = enemy();
    EnemyHandle e = handleOf<EnemyHandle>(owner);
    // Already in the state: the timer starts at 0, so the first run succeeds.
    EXPECT_EQ(action("A_StateTimerEnemy", owner)->Execute(0.25f), StatusSuccess);

    auto node = action("A_StateTimerEnemy", owner, {{"State", "Attack"}, {"Time", "1"}});
    EXPECT_EQ(node->Execute(0.25f), StatusFailure);   // Idle: loads 1.0
    e.TwoBackState(EnemyState::Attack);
    Results results;
    for (int n = 0; n < 5; ++n) {
        results.push_back(node->Execute(0.25f));
    }
    EXPECT_EQ(results, (Results{2, 2, 2, 2, 1}));

    // Written now, seen two enemy updates later.
    auto zero = action("A_StateTimerEnemy", owner, {{"State", "Flee"}, {"Time", "0"}});
    e.State(EnemyState::Flee);
    frame();
    EXPECT_EQ(zero->Execute(0.25f), StatusFailure);
    frame();
    EXPECT_EQ(zero->Execute(0.25f), StatusSuccess);
}

TEST_F(EnemyStateActionTest, UpdateChargeDrivesTheBodyUntilTheTimerRunsOut) {
    auto owner = enemy();
    EnemyHandle e = handleOf<EnemyHandle>(owner);
    e.TargetDirection({0, 0, 1});
    e.Speed(7.0f);
    e.ChargeTimer(0.2f);
    auto node = action("A_UpdateCharge", owner);
    EXPECT_EQ(node->Execute(0.1f), StatusFailure);
    EXPECT_EQ(node->Execute(0.1f), StatusSuccess);   // reaches 0: still driven, done
    EXPECT_VEC3(handleOf<KinematicBodyHandle>(owner).Body()->velocity_, Talvek::Vector3(0, 0, 7));
}

}  // namespace
}  // namespace Quillmoor::Testing
