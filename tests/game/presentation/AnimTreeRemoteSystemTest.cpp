/*
 * Presses injected number keys and checks the state and attack state that every remote takes from
 * them, then that the model's animation tree follows the state. A key is held, the keyboard
 * stepped and a frame run, in that order, before values() or the tree is read. The last test
 * removes the remote and expects the tree's getter to be unbound while the tree itself lives on.
 */
#include "game/presentation/AnimTreeRemoteSystem.h"

#include <gtest/gtest.h>

#include "engine/animation/AnimTreeSystem.h"
#include "engine/animation/AnimTreeTransitionNode.h"
#include "tests/game/player/LaylaFixture.h"
#include "tests/game/presentation/AnimatedWorldFixture.h"

namespace Quillmoor::Test {
namespace {

using Talvek::EntityHandle;
using Talvek::FixedString;

class AnimTreeRemoteSystemTest : public AnimatedWorldFixture {
protected:
    EntityHandle puppet() {
        return Make("Puppet", {TransformAt({0, 0, 0}), ModelOf(KEEPER),
                               ComponentRecord(Talvek::AnimTreeSystem::Id)
                                   .Set("AnimTreePath", FixedString("AnimTrees/Keeper.atr.bin")),
                               ComponentRecord(AnimTreeRemoteSystem::Id)});
    }
    AnimTreeRemoteSystem& remote() { return *static_cast<AnimTreeRemoteSystem*>(world_.SystemByType(AnimTreeRemoteSystem::Id)); }
    std::pair<int32_t, int32_t> values(const EntityHandle& entity) {
        // The entity must have a remote, as its component pointer is used without a check.
        const unsigned i = *entity.ComponentHandle(AnimTreeRemoteSystem::Id);
        return {remote().State(i), remote().AttackState(i)};
    }
    // Holds the keys for one frame, then lets them go.
    void press(std::initializer_list<unsigned> keys) {
        for (unsigned key : keys) keys_.Hold(key, true);
        keys_.Step();
        Frame();
        for (unsigned key : keys) keys_.Hold(key, false);
    }
    TestInput::InjectedKeyboard keys_;
};

// The rows are tested in key order, so a later key of the same frame wins its value.
TEST_F(AnimTreeRemoteSystemTest, KeysOfOneFrameApplyInOrderAndEveryRemoteFollows) {
    const EntityHandle first = puppet();
    const EntityHandle second = puppet();
    Frame();
    EXPECT_EQ(values(first), (std::pair<int32_t, int32_t>{0, 0}));
    press({'4', '7'});
    EXPECT_EQ(values(first), (std::pair<int32_t, int32_t>{3, 1}));
    EXPECT_EQ(values(second), (std::pair<int32_t, int32_t>{3, 1}));
    press({'1'});
    EXPECT_EQ(values(first), (std::pair<int32_t, int32_t>{0, 1})) << "key 1 leaves the attack state";
    // The keys are given out of key order on purpose: both are down before the single Step, so the
    // order of the list has no effect. The pair moves from {3, 1} to {2, 3}.
    press({'6', '3'});
    EXPECT_EQ(values(first), (std::pair<int32_t, int32_t>{2, 3}));
}

TEST_F(AnimTreeRemoteSystemTest, TheTreeReadsTheStateAndRemovalUnbindsIt) {
    const EntityHandle entity = puppet();
    keys_.Hold('2', true);
    keys_.Step();
    Frame();
    keys_.Step();   // still held: not triggered again
    Frame();
    auto* tree = HandleOf<Talvek::AnimTreeHandle>(entity).AnimationTree();
    EXPECT_EQ(static_cast<Talvek::AnimTreeTransitionNode*>(tree->Root())->WantedChild(), 1u);
    // The tree belongs to another component, so the pointer taken above stays good after the
    // removal.
    world_.RemoveComponent(entity.Handle(), AnimTreeRemoteSystem::Id);
    Seam();
    EXPECT_FALSE(tree->Getters().Find(AnimTreeRemoteSystem::STATE_GETTER)->value.Bound());
    // One more frame runs the tree with its getter unbound.
    Frame();
}

}  // namespace
}  // namespace Quillmoor::Test
