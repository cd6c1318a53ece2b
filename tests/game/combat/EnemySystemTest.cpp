#include "engine/animation/AnimTree.h"
#include "engine/animation/AnimTreeSystem.h"
#include "game/combat/EnemySystem.h"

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

namespace Quillmoor::Testing {
namespace {

class EnemyGetterTest : public EntityFixture {
protected:
    static unsigned read(Talvek::AnimTree& tree, const char* name) {
        const auto* entry = tree.Getters().Find(name);
        unsigned out = 99;
        if (entry != nullptr && entry->value.Bound()) {
            entry->value.function(entry->value.object, &out);
        }
        return out;
    }
    static Talvek::AnimTree* treeOf(const Talvek::EntityHandle& entity) {
        return handleOf<Talvek::AnimTreeHandle>(entity).AnimationTree();
    }
};

TEST_F(EnemyGetterTest, TheOwnTreeReadsTheWrittenValuesUntilTheComponentGoes) {
    auto entity = make("Enemy", {Record(Talvek::AnimTreeSystem::Id), Record(EnemySystem::Id)});
    Talvek::AnimTree* tree = treeOf(entity);
    ASSERT_NE(tree, nullptr);
    EnemyHandle enemy = handleOf<EnemyHandle>(entity);
    EXPECT_EQ(read(*tree, "State"), 0u);
    enemy.AnimState(4);
    enemy.AnimAttackState(2);
    EXPECT_EQ(read(*tree, "State"), 4u);
    EXPECT_EQ(read(*tree, "Attack States"), 2u);

    // The tree stays; the getters whose binding is freed must not stay callable.
    world_->SystemByType(EnemySystem::Id)->DeinitComponent(enemy.Component());
    EXPECT_EQ(read(*tree, "State"), 99u);
    EXPECT_EQ(read(*tree, "Attack States"), 99u);
}

TEST_F(EnemyGetterTest, OnlyTheFirstChildOfTheAnimEntityNameIsAsked) {
    auto desc = [](const std::string& name, const std::vector<Record>& records,
                   std::vector<Talvek::Test::ConceptDesc> children = {}) {
        Talvek::Test::ConceptDesc d{name, name, {}, std::move(children)};
        for (const Record& record : records) {
            d.components.push_back({record.Type(), record.Bytes()});
        }
        return d;
    };
    const Record enemyRecord = Record(EnemySystem::Id).Set("AnimEntity", Talvek::FixedString("Body"));
    const Record treeRecord(Talvek::AnimTreeSystem::Id);
    for (const bool firstHasTree : {false, true}) {
        const Talvek::Test::ConceptBlock block(desc(
            "Enemy", {enemyRecord},
            {desc("Body", firstHasTree ? std::vector<Record>{treeRecord} : std::vector<Record>{}), desc("Body", {treeRecord})}));
        Talvek::EntityHandle enemy;
        world_->CreateEntityImmediate(enemy, block.Root(), Talvek::EntityHandle::None);
        ASSERT_EQ(enemy.ChildCount(), 2u);
        EXPECT_EQ(treeOf(enemy.Child(1))->Getters().Find("State"), nullptr);
        if (firstHasTree) {
            EXPECT_EQ(read(*treeOf(enemy.Child(0)), "State"), 0u);
        }
        world_->DestroyEntity(enemy);
        world_->ProcessQueues();
    }
}

}  // namespace
}  // namespace Quillmoor::Testing
