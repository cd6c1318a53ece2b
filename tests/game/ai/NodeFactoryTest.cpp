// The node factory: the action-name table in both directions, the nine built-in names, and
// actions made and copied by their plants.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/foundation/data/FileSubNode.h"
#include "game/ai/ActionNode.h"
#include "game/ai/NodeFactory.h"

namespace Quillmoor {
namespace {

TEST(NodeFactoryTest, NamesAndIdsMatchBothWaysWithATotalPastTheEnd) {
    const auto& map = ActionTypeMap();
    const auto& names = ActionTypeNames();
    ASSERT_EQ(map.size(), 73u);
    for (const auto& [name, id] : map) {
        ASSERT_GE(id, 0);
        ASSERT_LT(id, 73);
        EXPECT_EQ(names[id], name);
    }
    EXPECT_EQ(names[0], "A_CheckStateEnemy");
    EXPECT_EQ(names[49], "A_PlaySound");
    EXPECT_EQ(names[56], "A_CheckEvade");
    EXPECT_EQ(names[72], "A_SetChildModelVisible");
    EXPECT_EQ(names[73], "A_Total");
    EXPECT_EQ(map.count("A_Total"), 0u);
}

TEST(NodeFactoryTest, BuiltInNamesMakeTheirClassesAndOtherNamesMakeNothing) {
    struct Case {
        const char* name;
        int kind;   // -1: no node
        bool children;
    };
    const Case cases[] = {
        {"Selector", KindSelector, true},
        {"Sequence", KindSequence, true},
        {"RandomSelector", KindRandomSelector, true},
        {"RandomSequence", KindRandomSequence, true},
        {"Reference", KindReference, false},
        {"InitDecorator", KindInitDecorator, true},
        {"RunOnceDecorator", KindRunOnceDecorator, true},
        {"TimedDecorator", KindTimedDecorator, true},
        {"SuccessDecorator", KindSuccessDecorator, true},
        {"selector", -1, false},
        {"Selector ", -1, false},
        {"A_CheckEvade", -1, false},   // a name without a class
        {"A_Total", -1, false},
        {"", -1, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<BehaviorTreeNode> node(NodeFactory::Instance().CreateInstance(std::string(c.name)));
        if (c.kind < 0) {
            EXPECT_EQ(node, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_EQ(node->Kind(), c.kind) << c.name;
        EXPECT_EQ(node->HasChildren(), c.children) << c.name;
        EXPECT_EQ(node->Status(), StatusNone);
        EXPECT_EQ(node->Name(), "Unnamed Node");
    }
    EXPECT_FALSE(NodeFactory::Instance().Growable());
    EXPECT_EQ(NodeFactory::Instance().Plant(56), nullptr);
}

// An action standing in for a real one at the id of "A_PlaySound".
class ProbeAction : public EntityActionNode<ProbeAction> {
public:
    static constexpr int ID = 49;
    ProbeAction() : EntityActionNode<ProbeAction>(ID) {}
    static void DeclareProperties() {
        AddProperty<&ProbeAction::volume_>("Volume");
        AddProperty<&ProbeAction::sound_>("Sound");
    }
    int Execute(float) override { return StatusSuccess; }

    float volume_ = 0.75f;
    std::string sound_ = "Bell";
};

TEST(NodeFactoryTest, APlantMakesItsActionByNameAndCopiesEveryMember) {
    NodeFactory& factory = NodeFactory::Instance();
    Talvek::FactoryPlantBase<BehaviorTreeNode>* previous = factory.Plant(ProbeAction::ID);
    Talvek::FactoryPlant<BehaviorTreeNode, ProbeAction> plant;
    factory.RegisterFactoryPlant(ProbeAction::ID, &plant);

    std::unique_ptr<BehaviorTreeNode> made(factory.CreateInstance(std::string("A_PlaySound")));
    ASSERT_NE(made, nullptr);
    auto* action = static_cast<ProbeAction*>(made.get());
    EXPECT_EQ(action->Kind(), KindAction);
    EXPECT_EQ(action->ActionId(), 49);
    EXPECT_FLOAT_EQ(action->volume_, 0.75f);
    Talvek::FileObjectSubNode saved;
    action->Save(saved);
    ASSERT_NE(saved.Data("Type"), nullptr);
    EXPECT_EQ(saved.Data("Type")->AsString(), "A_PlaySound");

    action->Name("Chime");
    action->Status(StatusFailure);
    action->Index(4);
    action->sound_ = "Gong";
    BehaviorTreeNode* copy = factory.CreateInstance(std::string("A_PlaySound"));
    factory.CopyInstance(ProbeAction::ID, copy, action);
    auto* copied = static_cast<ProbeAction*>(copy);
    EXPECT_EQ(copied->Name(), "Chime");
    EXPECT_EQ(copied->Status(), StatusFailure);
    EXPECT_EQ(copied->Index(), 4);
    EXPECT_EQ(copied->sound_, "Gong");
    factory.DestroyInstance(copy);

    factory.RegisterFactoryPlant(ProbeAction::ID, previous);
}

// Every name but "A_CheckEvade" makes its action, which carries the name's id and saves the
// name as its type.
TEST(NodeFactoryTest, EveryActionNameButTheEvadeCheckHasItsPlant) {
    for (int id = 0; id < ACTION_COUNT; ++id) {
        const std::string& name = ActionTypeNames()[id];
        std::unique_ptr<BehaviorTreeNode> node(NodeFactory::Instance().CreateInstance(name));
        if (id == 56) {
            EXPECT_EQ(node, nullptr);
            continue;
        }
        ASSERT_NE(node, nullptr) << name;
        auto& action = static_cast<ActionNodeBase&>(*node);
        EXPECT_EQ(action.ActionId(), id) << name;
        Talvek::FileObjectSubNode saved;
        action.Save(saved);
        std::string type;
        saved.Data("Type", type, std::string());
        EXPECT_EQ(type, name);
    }
}

}  // namespace
}  // namespace Quillmoor
