#include "engine/graphics/render/ModelSystem.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/animation/AnimationController.h"
#include "engine/foundation/math/AABB.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/RenderObject.h"
#include "engine/world/TransformSystem.h"
#include "tests/engine/graphics/render/RenderFixture.h"

namespace Talvek {
namespace {

using Test::ComponentRecord;

class ModelSystemTest : public Test::RenderWorldFixture {
public:
    void onDraw(RenderObject*) { ++callbacks_; }

protected:
    void SetUp() override {
        RenderWorldFixture::SetUp();
        Make("Camera", {ComponentRecord(TransformSystem::Id).Set("Position", Vector3(0, 0, -10)),
                        ComponentRecord(CameraSystem::Id).Set("IsMainCamera", true)});
    }
    ModelHandle model(const std::string& path, bool visible = true) {
        ComponentRecord record(ModelSystem::Id);
        record.Set("ModelPath", FixedString(path)).Set("Visible", visible);
        EntityHandle entity = Make("Model", {ComponentRecord(TransformSystem::Id), record});
        return ModelHandle(static_cast<ModelSystem*>(world_.SystemByType(ModelSystem::Id)),
                           entity.ComponentHandle(ModelSystem::Id));
    }
    // Objects queued on the fill side by the last update.
    size_t queued() const { return queue_->FillObjects().size(); }

    int callbacks_ = 0;
};

TEST_F(ModelSystemTest, StaticModelLoadsWithItsBoxAndQueuesEveryMeshWithTheCallback) {
    ModelHandle shapes = model("Models/TestShapes.sbm");
    EXPECT_TRUE(shapes.GraphicsModel().Loaded());
    EXPECT_EQ(shapes.Controller(), nullptr);
    const AABB box = shapes.ParentEntity().BoundingBox();
    EXPECT_EQ(box.Min().x, shapes.GraphicsModel()->BoundingBox().Min().x);
    EXPECT_LT(box.Min().x, box.Max().x);

    shapes.DrawCallback(DelegateEx<RenderObject*, void>::FromMethod<ModelSystemTest, &ModelSystemTest::onDraw>(this));
    world_.Update(0.016f);
    ASSERT_EQ(shapes.Renderers().size(), 2u);
    EXPECT_EQ(queued(), 2u);
    for (const RenderObject& object : queue_->FillObjects()) {
        EXPECT_EQ(object.layer, 1u);
        EXPECT_EQ(object.cameraId, CameraSystem::MainCamera().CameraId());
    }
    queue_->SwapQueue(nullptr);
    queue_->Draw();
    EXPECT_EQ(callbacks_, 2);
}

TEST_F(ModelSystemTest, HiddenComponentIsNeitherAnimatedNorDrawn) {
    ModelHandle capsule = model("Models/TestCapsule.sbm", false);
    ASSERT_NE(capsule.Controller(), nullptr);
    world_.Update(0.5f);
    EXPECT_EQ(queued(), 0u);
    capsule.Visible(1);
    world_.Update(0.016f);
    EXPECT_EQ(queued(), 1u);
}

TEST_F(ModelSystemTest, PathChangesApplyAtTheHandshakeAndMissingFilesKeepTheModel) {
    ModelHandle handle = model("Models/TestShapes.sbm");
    const auto before = handle.GraphicsModel();
    handle.ModelPath(FixedString("Models/Missing.sbm"));
    EXPECT_EQ(std::string(handle.ModelPath().View()), "Models/Missing.sbm");
    Seam();
    EXPECT_TRUE(handle.GraphicsModel() == before);

    handle.ModelPath(FixedString("Models/TestCapsule.sbm"));
    EXPECT_TRUE(handle.GraphicsModel() == before) << "the old model shows until the handshake";
    Seam();
    EXPECT_FALSE(handle.GraphicsModel() == before);
    AnimationController* first = handle.Controller();
    ASSERT_NE(first, nullptr);
    // Another animated model: the controller is replaced (the old one deleted first).
    handle.ModelPath(FixedString("Models/TestCapsule.sbm"));
    Seam();
    EXPECT_NE(handle.Controller(), nullptr);
    handle.ModelPath(FixedString("Models/TestShapes.sbm"));
    Seam();
    EXPECT_EQ(handle.Controller(), nullptr);
}

}  // namespace
}  // namespace Talvek
