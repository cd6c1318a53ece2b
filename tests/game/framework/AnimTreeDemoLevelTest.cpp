// The Keeper of the demo level end to end through the game: its tree starts on the bow and,
// with no getter, fades to standing; a getter bound by the test fades it back; its torch
// follows the top joint. The world is read and changed only at the frame handshake, while the
// update thread waits.
#include <gtest/gtest.h>

#include <string>

#include "engine/animation/AnimTree.h"
#include "engine/animation/AnimTreeClipNode.h"
#include "engine/animation/AnimTreeSystem.h"
#include "engine/animation/AnimationController.h"
#include "engine/animation/ClipInstance.h"
#include "engine/animation/ModelAttachmentSystem.h"
#include "engine/app/Game.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

using Talvek::AnimTreeClipNode;
using Talvek::AnimTreeHandle;
using Talvek::EntityHandle;
using Talvek::Game;
using Talvek::Matrix;
using Talvek::ModelAttachmentHandle;
using Talvek::ModelHandle;
using Talvek::TransformSystem;

// Serves as the tree's state source: the tree gets the object's address and this function, and
// reads the number through them without knowing the type.
struct Wanted {
    unsigned value = 0;
    static void Get(void* self, unsigned* out) { *out = static_cast<Wanted*>(self)->value; }
};

class AnimTreeDemoLevelTest : public Quillmoor::Test::LevelFixture {
protected:
    float weight(const char* clipName) {
        AnimTreeHandle tree = entity("Keeper").Get<AnimTreeHandle>();
        auto* node = dynamic_cast<AnimTreeClipNode*>(tree.AnimationTree()->NodeByName(clipName));
        // -1 stands for no such node, a node of another kind, or a clip node without a clip. It
        // equals neither 0 nor 1, so a missing clip can't satisfy the waits for a finished fade.
        return node != nullptr && node->Clip() != nullptr ? node->Clip()->Weight() : -1.0f;
    }
};

TEST_F(AnimTreeDemoLevelTest, TheKeeperFadesFromBowToIdleAndBackAndItsTorchFollowsTheTopJoint) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    bool ready = false;
    atSeam([&] {
        AnimTreeHandle tree = entity("Keeper").Get<AnimTreeHandle>();
        ready = tree.Exists() && !tree.AnimationTree()->Empty();
        EXPECT_GT(weight("Bow"), weight("Idle")) << "the tree starts on the bow";
    });
    // Asserted out here because an ASSERT inside the lambda would leave only the lambda and the
    // test would run on without a tree.
    ASSERT_TRUE(ready) << "the Keeper has a loaded tree";
    EXPECT_TRUE(frameUntil([&] { return weight("Idle") == 1.0f && weight("Bow") == 0.0f; }))
        << "with no getter the Keeper fades to standing";

    // Declared outside the lambda below, since the bound getter reads it in the frames that
    // follow.
    Wanted bow{1};
    atSeam([&] {
        AnimTreeHandle tree = entity("Keeper").Get<AnimTreeHandle>();
        tree.AnimationTree()->BindGetter("State", &bow, &Wanted::Get);
    });
    EXPECT_TRUE(frameUntil([&] { return weight("Bow") == 1.0f && weight("Idle") == 0.0f; }))
        << "a bound getter fades it back to the bow";

    atSeam([&] {
        ModelHandle model = entity("Keeper").Get<ModelHandle>();
        ModelAttachmentHandle torch = entity("Torch").Get<ModelAttachmentHandle>();
        // A failure leaves the lambda before the controller and transform are used below.
        ASSERT_TRUE(model.Exists() && torch.Exists());
        ASSERT_EQ(torch.Controller(), model.Controller());
        auto* transforms = static_cast<TransformSystem*>(world()->SystemByType(TransformSystem::Id));
        const Matrix local = transforms->LocalMatrix(*torch.Transform().Component());
        const Matrix& joint = model.Controller()->BoneTransform("Bone3", 0);
        // Compares the whole matrix, so a torch with the right place but a wrong turn or scale
        // fails too.
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(local[r][c], joint[r][c], 1e-4f) << r << "," << c;
            }
        }
        // Row 1, column 3 holds the y offset. Without this, two matrices both left at identity
        // would pass the comparison above.
        EXPECT_GT(joint[1][3], 0.5f) << "the top joint stands above the Keeper's root";
    });
}

}  // namespace
}  // namespace Quillmoor
