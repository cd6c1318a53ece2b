#include "engine/animation/AnimTreeSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/AnimTree.h"
#include "engine/animation/AnimTreeClipNode.h"
#include "engine/animation/AnimTreeTransitionNode.h"
#include "engine/animation/AnimationController.h"
#include "engine/animation/ClipInstance.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/world/TransformSystem.h"
#include "tests/engine/graphics/render/RenderFixture.h"

namespace Talvek {
namespace {

using Test::ComponentRecord;

struct Wanted {
    unsigned value = 0;
    static void Get(void* self, unsigned* out) { *out = static_cast<Wanted*>(self)->value; }
};

class AnimTreeSystemTest : public Test::RenderWorldFixture {
protected:
    // An entity with a transform, a model (when modelPath is not empty) and an anim tree.
    EntityHandle animated(const std::string& modelPath, const std::string& treePath = "AnimTrees/Keeper.atr.bin") {
        std::vector<ComponentRecord> components = {ComponentRecord(TransformSystem::Id)};
        if (!modelPath.empty()) {
            components.push_back(ComponentRecord(ModelSystem::Id).Set("ModelPath", FixedString(modelPath)));
        }
        components.push_back(ComponentRecord(AnimTreeSystem::Id).Set("AnimTreePath", FixedString(treePath)));
        return Make("Keeper", components);
    }
    template <class System, class Handle>
    Handle handle(const EntityHandle& entity) {
        return Handle(static_cast<System*>(world_.SystemByType(System::Id)), entity.ComponentHandle(System::Id));
    }
    AnimTree* tree(const EntityHandle& entity) {
        AnimTreeHandle found = entity.Get<AnimTreeHandle>();
        return found.Exists() ? found.AnimationTree() : nullptr;
    }
    ClipInstance* clip(const EntityHandle& entity, const char* name) {
        auto* node = dynamic_cast<AnimTreeClipNode*>(tree(entity)->NodeByName(name));
        return node != nullptr ? node->Clip() : nullptr;
    }
};

// The tree runs in phase 2 and the model's blend in phase 3: the weights it sets are the ones
// blended in the same frame (the clips start at weight 1 each, which would blend to 2).
TEST_F(AnimTreeSystemTest, TheTreeDrivesTheModelsClipsInTheSameFrame) {
    const EntityHandle keeper = animated("Models/Keeper.sbm");
    AnimationController* controller = handle<ModelSystem, ModelHandle>(keeper).Controller();
    ASSERT_NE(controller, nullptr);
    ASSERT_FALSE(tree(keeper)->Empty());
    EXPECT_EQ(tree(keeper)->Controller(), controller);
    EXPECT_EQ(controller->ClipInstances().Size(), 2u);

    tree(keeper)->ReplayAnimation(true);
    Frame(0.125f);
    EXPECT_FALSE(tree(keeper)->ReplayAnimation());
    EXPECT_FLOAT_EQ(controller->RunningWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(clip(keeper, "Bow")->Weight(), 0.75f) << "the tree starts on the bow";
    EXPECT_FLOAT_EQ(clip(keeper, "Idle")->Weight(), 0.25f) << "and, with no getter, fades to standing";
    EXPECT_TRUE(clip(keeper, "Bow")->Playing());
}

TEST_F(AnimTreeSystemTest, EntitiesWithoutAnAnimatedModelOrAFileKeepAnEmptyTree) {
    ::testing::internal::CaptureStderr();
    const EntityHandle bare = animated("");
    const EntityHandle still = animated("Models/TestShapes.sbm");
    const EntityHandle missing = animated("Models/Keeper.sbm", "AnimTrees/Missing.atr.bin");
    const EntityHandle keeper = animated("Models/Keeper.sbm");
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("AnimTrees/Missing.atr.bin"), std::string::npos) << log;
    for (const EntityHandle& entity : {bare, still, missing}) {
        ASSERT_NE(tree(entity), nullptr);
        EXPECT_TRUE(tree(entity)->Empty()) << entity.Handle();
    }
    Frame(0.125f);
    EXPECT_FLOAT_EQ(clip(keeper, "Idle")->Weight(), 0.25f) << "the empty trees before it are skipped";
}

TEST_F(AnimTreeSystemTest, RemovingTheComponentLeavesItsClipsInTheController) {
    const EntityHandle keeper = animated("Models/Keeper.sbm");
    AnimationController* controller = handle<ModelSystem, ModelHandle>(keeper).Controller();
    world_.RemoveComponent(keeper.Handle(), AnimTreeSystem::Id);
    Seam();
    EXPECT_EQ(keeper.ComponentHandle(AnimTreeSystem::Id), nullptr);
    EXPECT_EQ(controller->ClipInstances().Size(), 2u);
    Frame();
}

// A reload deletes the controller and the clips the tree drove: the tree is built again for
// the new controller, keeping its getters, and emptied when the new model has none.
TEST_F(AnimTreeSystemTest, AModelReloadRebuildsTheTreeForTheNewController) {
    const EntityHandle keeper = animated("Models/Keeper.sbm");
    ModelHandle model = handle<ModelSystem, ModelHandle>(keeper);
    Wanted bow{1};
    tree(keeper)->BindGetter("State", &bow, &Wanted::Get);
    Frame();
    const uint32_t serial = model.ControllerSerial();

    model.ModelPath(FixedString("Models/Keeper.sbm"));
    Seam();
    ASSERT_NE(model.ControllerSerial(), serial);
    Frame(0.25f);
    AnimationController* controller = model.Controller();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(tree(keeper)->Controller(), controller);
    EXPECT_EQ(controller->ClipInstances().Size(), 2u);
    EXPECT_EQ(static_cast<AnimTreeTransitionNode*>(tree(keeper)->Root())->WantedChild(), 1u);
    EXPECT_FLOAT_EQ(clip(keeper, "Bow")->Weight(), 1.0f);

    model.ModelPath(FixedString("Models/TestShapes.sbm"));
    Seam();
    Frame();
    EXPECT_TRUE(tree(keeper)->Empty());
}

}  // namespace
}  // namespace Talvek
