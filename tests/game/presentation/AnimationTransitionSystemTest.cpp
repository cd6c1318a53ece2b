/*
 * Checks that a component's named transitions steer the matching nodes of a model's animation
 * tree. An entity is built from lists of node names and initial states; a frame lets the tree ask
 * for the state through a getter, and the root's wanted child shows the answer. States change
 * through the script native, called on a small machine bound to the world. The remaining tests
 * cover a rebuilt tree, refused calls and the removal of the component.
 */
#include "game/presentation/AnimationTransitionSystem.h"

#include <gtest/gtest.h>

#include "engine/animation/AnimTreeSystem.h"
#include "engine/animation/AnimTreeTransitionNode.h"
#include "tests/game/physics/NativeMachine.h"
#include "tests/game/presentation/AnimatedWorldFixture.h"

namespace Quillmoor::Test {
namespace {

using Talvek::EntityHandle;
using Talvek::FixedString;

// The Keeper's tree: its root is the transition "State" between "Idle" (0) and "Bow" (1),
// authored to start on the bow.
class AnimationTransitionSystemTest : public AnimatedWorldFixture {
protected:
    EntityHandle keeper(const ComponentRecord& transitions, bool withTree = true) {
        std::vector<ComponentRecord> records = {TransformAt({0, 0, 0}), ModelOf(KEEPER)};
        // Without a tree record the transitions have nothing to bind to, which the test of bad
        // calls relies on.
        if (withTree) {
            records.push_back(ComponentRecord(Talvek::AnimTreeSystem::Id)
                                  .Set("AnimTreePath", FixedString("AnimTrees/Keeper.atr.bin")));
        }
        records.push_back(transitions);
        return Make("Keeper", records);
    }
    // The two lists are matched by position, and the second may be shorter: {"Nowhere", "State"}
    // with {1} gives the first transition 1 and the second 0.
    static ComponentRecord transitions(const std::vector<FixedString>& nodes, const std::vector<uint32_t>& initial) {
        return ComponentRecord(AnimationTransitionSystem::Id)
            .SetArray("Transitions_Node", nodes)
            .SetArray("Transitions_Initial", initial);
    }
    static Talvek::AnimTree* tree(const EntityHandle& entity) {
        return HandleOf<Talvek::AnimTreeHandle>(entity).AnimationTree();
    }
    static unsigned wanted(const EntityHandle& entity) {
        // The cast is unchecked: the entity must have a tree, and its root must be a transition
        // node.
        return static_cast<Talvek::AnimTreeTransitionNode*>(tree(entity)->Root())->WantedChild();
    }
    void setState(SQInteger id, SQInteger index, SQInteger state, bool extra = false) {
        Testing::NativeMachine vm(&world_);
        vm.Call(&AnimationTransitionSystem::SetStateNative, [&](HSQUIRRELVM v) {
            sq_pushinteger(v, id);
            sq_pushinteger(v, index);
            sq_pushinteger(v, state);
            // A fourth argument makes the count wrong while the first three stay valid.
            if (extra) sq_pushinteger(v, 0);
        });
    }
};

TEST_F(AnimationTransitionSystemTest, TheInitialStateDrivesTheNodeUntilTheNativeChangesIt) {
    const EntityHandle entity = keeper(transitions({FixedString("State")}, {0}));
    Frame();
    // The tree is authored to start on child 1, so a 0 here can only come from the component's
    // value.
    EXPECT_EQ(wanted(entity), 0u) << "blends from the authored bow to the initial state";
    setState(entity.Handle(), 0, 1);
    Frame();
    EXPECT_EQ(wanted(entity), 1u);
}

// The tree built again for a reloaded model takes the getter from its table by name.
TEST_F(AnimationTransitionSystemTest, NodesBuiltLaterTakeTheGetterByName) {
    const EntityHandle entity = keeper(transitions({FixedString("State")}, {0}));
    auto model = HandleOf<Talvek::ModelHandle>(entity);
    // Setting the same path again is what reloads the model. wanted() then fetches the tree
    // through the entity, so no pointer from before the reload is used.
    model.ModelPath(FixedString(KEEPER));
    Seam();
    Frame();
    Frame();
    EXPECT_EQ(wanted(entity), 0u);
}

TEST_F(AnimationTransitionSystemTest, BadCallsAndMissingValuesChangeNothing) {
    const EntityHandle entity = keeper(transitions({FixedString("Nowhere"), FixedString("State")}, {1}));
    const EntityHandle bare = keeper(transitions({FixedString("State")}, {1}), false);
    const auto handle = HandleOf<AnimationTransitionHandle>(entity);
    // The unknown name "Nowhere" still takes index 0, so "State" is at 1.
    EXPECT_EQ(handle.State(1), 0u) << "no initial value: 0";
    EXPECT_EQ(HandleOf<AnimationTransitionHandle>(bare).Count(), 0u) << "no anim tree: nothing bound";
    // Each bad call asks for state 1 while the stored one is 0, so a call wrongly accepted for
    // this transition would show in the check below.
    setState(entity.Handle(), 1, 1, true);   // four arguments
    setState(entity.Handle(), 2, 1);         // no such transition
    setState(entity.Handle(), -1, 1);
    setState(9999, 1, 1);
    setState(bare.Handle(), 0, 1);
    EXPECT_EQ(handle.State(1), 0u);
    // The same call with the right count goes through, which shows that the refusals above were
    // due to their arguments.
    setState(entity.Handle(), 1, 1);
    EXPECT_EQ(handle.State(1), 1u);
}

// The removed component's contexts are freed: the tree must not keep asking them.
TEST_F(AnimationTransitionSystemTest, RemovalUnbindsTheGettersBeforeFreeingThem) {
    const EntityHandle entity = keeper(transitions({FixedString("State")}, {0}));
    world_.RemoveComponent(entity.Handle(), AnimationTransitionSystem::Id);
    Seam();
    const auto* entry = tree(entity)->Getters().Find("State");
    // The entry stays in the tree's table under its name; it is just no longer bound.
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->value.Bound());
    // Updates the tree once more, now that the contexts behind its getter are gone.
    Frame();
}

}  // namespace
}  // namespace Quillmoor::Test
