// The behaviour-tree system in a world: each component loads its own tree from "Path", every
// update resets and runs each tree once and advances its tick (0, then 1..1000 wrapping to
// 1), bad files leave a tree without nodes, and the init decorator runs its child once per
// entry by that tick.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/core/Log.h"
#include "engine/world/World.h"
#include "game/ai/BehaviorTreeSystem.h"
#include "game/ai/CompositeNode.h"
#include "game/ai/DecoratorNode.h"
#include "tests/engine/world/ConceptFixture.h"
#include "tests/engine/world/DataDirFixture.h"
#include "tests/game/ai/TreeFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Test::ConceptBlock;
using Talvek::Test::ConceptDesc;
using Test::ScriptedNode;

std::vector<char> pathRecord(const std::string& path) {
    std::vector<char> bytes(Talvek::FixedString::CAPACITY, 0);
    std::copy(path.begin(), path.end(), bytes.begin());
    return bytes;
}

class BehaviorTreeSystemTest : public Talvek::Test::DataDirFixture {
protected:
    void TearDown() override {
        world_.Deinit();
        DataDirFixture::TearDown();
    }

    EntityHandle make(const std::string& name, const std::string& path) {
        blocks_.push_back(std::make_unique<ConceptBlock>(
            ConceptDesc{name, "Thinker", {{BehaviorTreeSystem::Id, pathRecord(path)}}, {}}));
        EntityHandle out;
        world_.CreateEntityImmediate(out, blocks_.back()->Root(), EntityHandle::None);
        return out;
    }
    BehaviorTreeSystem* system() { return static_cast<BehaviorTreeSystem*>(world_.SystemByType(BehaviorTreeSystem::Id)); }
    BehaviorTree* tree(const EntityHandle& entity) { return system()->Tree(entity.ComponentHandle(BehaviorTreeSystem::Id)); }

    Talvek::World world_{7, 32};
    std::vector<std::unique_ptr<ConceptBlock>> blocks_;
};

TEST(BehaviorTreeAttributeTest, PathIsTheOnlyAttribute) {
    const Talvek::AttributeTable& table = Talvek::EntitySystem::GetAttributeTable(BehaviorTreeSystem::Id);
    ASSERT_EQ(table.Count(), 1u);
    EXPECT_EQ(table.Size(), 256u);
    EXPECT_EQ(table.At(0)->name, "Path");
    EXPECT_EQ(table.At(0)->type, Talvek::AttributeString);
}

TEST(BehaviorTreeAttributeTest, EnteredAfreshCountsTheGapModuloAThousand) {
    struct Case {
        int32_t last, tick;
        bool fresh;
    };
    const Case cases[] = {
        {-1, 0, true},   {5, 6, false},   {5, 5, false},   {5, 7, true},     {1000, 1, false},
        {999, 1, true},  {1000, 1000, false}, {0, 1000, true}, {7, 3, true},  {1, 1000, true},
    };
    for (const Case& c : cases) {
        int32_t last = c.last;
        EXPECT_EQ(BehaviorTreeSystem::EnteredAfresh(last, c.tick), c.fresh) << c.last << " -> " << c.tick;
        EXPECT_EQ(last, c.tick);
    }
}

TEST_F(BehaviorTreeSystemTest, EachComponentRunsItsOwnTreeOnceAFrameAndCountsTicks) {
    writeFile("Trees/Guard.yml", "Guard:\n  Type: Sequence\n  Name: Root\n");
    const EntityHandle a = make("A", "Trees/Guard.yml");
    const EntityHandle b = make("B", "Trees/Guard.yml");
    ASSERT_NE(tree(a), nullptr);
    ASSERT_NE(tree(a)->root, nullptr);
    ASSERT_NE(tree(b)->root, nullptr);
    EXPECT_NE(tree(a)->root.get(), tree(b)->root.get());
    EXPECT_EQ(tree(a)->name, "Guard");
    EXPECT_EQ(tree(a)->owner, a);

    auto* probe = new ScriptedNode({1});
    static_cast<SequenceNode*>(tree(a)->root.get())->AddChild(probe, -1);
    EXPECT_EQ(BehaviorTreeSystem::Tick(a), 0);
    for (int frame = 1; frame <= 1001; ++frame) {
        world_.Update(0.016f);
        if (frame == 1000) {
            EXPECT_EQ(BehaviorTreeSystem::Tick(a), 1000);
        }
    }
    EXPECT_EQ(BehaviorTreeSystem::Tick(a), 1);
    EXPECT_EQ(probe->runs, 1001u);
    EXPECT_EQ(probe->resets, 1001u);

    BehaviorTreeSystem::SpecialId(b, 42);
    EXPECT_EQ(BehaviorTreeSystem::SpecialId(b), 42u);
    EXPECT_EQ(BehaviorTreeSystem::SpecialId(a), 0u);
}

TEST_F(BehaviorTreeSystemTest, AMissingOrBadFileLeavesATreeWithoutNodesThatStillCountsTicks) {
    writeFile("Trees/Broken.yml", "Broken: [unclosed\n");
    writeFile("Trees/NoType.yml", "Tree:\n  Name: Nothing\n");
    const EntityHandle entities[] = {make("Empty", ""), make("Missing", "Trees/Nowhere.yml"),
                                     make("Broken", "Trees/Broken.yml"), make("NoType", "Trees/NoType.yml")};
    for (const EntityHandle& entity : entities) {
        ASSERT_NE(tree(entity), nullptr) << entity.Name();
        EXPECT_EQ(tree(entity)->root, nullptr) << entity.Name();
    }
    world_.Update(0.016f);
    world_.Update(0.016f);
    for (const EntityHandle& entity : entities) {
        EXPECT_EQ(BehaviorTreeSystem::Tick(entity), 2) << entity.Name();
    }
}

TEST_F(BehaviorTreeSystemTest, AnInitDecoratorRunsItsChildOnlyWhenItsBranchIsEnteredAfresh) {
    writeFile("Trees/Init.yml", "T:\n  Type: Sequence\n  Children:\n    - Type: InitDecorator\n");
    const EntityHandle entity = make("Starter", "Trees/Init.yml");
    auto* root = static_cast<SequenceNode*>(tree(entity)->root.get());
    ASSERT_NE(root, nullptr);
    // The gate skips the decorator on frame 3 only; the child fails on its first entry.
    auto* gate = new ScriptedNode({1, 1, 1, 2, 1, 1, 1});
    auto* child = new ScriptedNode({2, 1});
    root->AddChild(gate, 0);
    auto* init = static_cast<InitDecorator*>(root->Children()[1]);
    init->AddChild(child, -1);
    child->SetOwner(tree(entity));

    std::vector<int> results;
    std::vector<std::size_t> childRuns;
    for (int frame = 0; frame < 7; ++frame) {
        world_.Update(0.016f);
        results.push_back(root->Status());
        childRuns.push_back(child->runs);
    }
    EXPECT_EQ(childRuns, (std::vector<std::size_t>{1, 1, 1, 1, 2, 2, 2}));
    EXPECT_EQ(results, (std::vector<int>{2, 1, 1, 2, 1, 1, 1}));
}

}  // namespace
}  // namespace Quillmoor
