#include "game/enemies/EnemySystem.h"

#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor::Testing {
namespace {

class EnemySystemTest : public EntityFixture {
protected:
    EnemyHandle enemy() { return handleOf<EnemyHandle>(make("Enemy", {transformAt({0, 0, 0}), Record(EnemySystem::Id)})); }
};

TEST_F(EnemySystemTest, StateHistoryShiftsOncePerUpdate) {
    EnemyHandle handle = enemy();
    EXPECT_EQ(handle.State(), EnemyState::Idle);
    EXPECT_EQ(handle.LastState(), EnemyState::Idle);
    EXPECT_EQ(handle.TwoBackState(), EnemyState::Idle);
    EXPECT_FLOAT_EQ(handle.Speed(), 10.0f);
    EXPECT_TRUE(handle.Transform().Exists());

    handle.State(EnemyState::Attack);
    world_->Update(0.0f);
    EXPECT_EQ(handle.LastState(), EnemyState::Attack);
    EXPECT_EQ(handle.TwoBackState(), EnemyState::Idle);
    world_->Update(0.0f);
    EXPECT_EQ(handle.TwoBackState(), EnemyState::Attack);
}

TEST_F(EnemySystemTest, ResetToBirthTakesEffectAtOnce) {
    EnemyHandle handle = enemy();
    handle.State(EnemyState::Flee);
    world_->Update(0.0f);
    handle.ResetToBirth();
    EXPECT_EQ(handle.TwoBackState(), EnemyState::Flee);
    EXPECT_EQ(handle.State(), EnemyState::Birth);
    EXPECT_EQ(handle.LastState(), EnemyState::Birth);
    EXPECT_EQ(handle.Aggressive(), 1);
}

TEST_F(EnemySystemTest, StateNamesAndAMissingNameAddedOnce) {
    EXPECT_EQ(EnemyStateNameTable::LookUp("Idle"), EnemyState::Idle);
    EXPECT_EQ(EnemyStateNameTable::LookUp("Custom"), EnemyState::Custom);
    const uint32_t before = EnemyStateNameTable::Get().Size();
    EXPECT_EQ(EnemyStateNameTable::LookUp("idle"), EnemyState::Birth);
    EXPECT_EQ(EnemyStateNameTable::LookUp("idle"), EnemyState::Birth);
    EXPECT_EQ(EnemyStateNameTable::Get().Size(), before + 1);
}

}  // namespace
}  // namespace Quillmoor::Testing
