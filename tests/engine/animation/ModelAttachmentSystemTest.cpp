#include "engine/animation/ModelAttachmentSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/AnimTreeSystem.h"
#include "engine/animation/AnimationController.h"
#include "engine/animation/ClipInstance.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector4.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/world/TransformSystem.h"
#include "tests/engine/graphics/render/RenderFixture.h"

namespace Talvek {
namespace {

using Test::ComponentRecord;

Matrix at(const Vector3& p) {
    Matrix m = Matrix::Identity;
    m[0][3] = p.x;
    m[1][3] = p.y;
    m[2][3] = p.z;
    return m;
}

// Still at the position the tests give every attachment.
bool unmoved(const ModelAttachmentHandle& attachment) {
    const Vector3& p = attachment.Transform().Position();
    return p.x == 5.0f && p.y == 5.0f && p.z == 5.0f;
}

void expectMatrixNear(const Matrix& a, const Matrix& b, float tolerance = 1e-4f) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(a[r][c], b[r][c], tolerance) << "row " << r << " column " << c;
        }
    }
}

// The Keeper (Bone0 to Bone3, animated by its tree) with attachments as its children.
class ModelAttachmentSystemTest : public Test::RenderWorldFixture {
protected:
    EntityHandle keeper(const std::string& model = "Models/Keeper.sbm") {
        return Make("Keeper", {ComponentRecord(TransformSystem::Id),
                               ComponentRecord(ModelSystem::Id).Set("ModelPath", FixedString(model)),
                               ComponentRecord(AnimTreeSystem::Id)
                                   .Set("AnimTreePath", FixedString("AnimTrees/Keeper.atr.bin"))});
    }
    ModelAttachmentHandle attach(const EntityHandle& parent, const std::string& bone,
                                 const std::string& tip = "Unnamed Bone", const std::string& forward = "Unnamed Bone") {
        ComponentRecord record(ModelAttachmentSystem::Id);
        record.Set("BoneName", FixedString(bone)).Set("TipHelper", FixedString(tip));
        record.Set("ForwardHelper", FixedString(forward));
        const EntityHandle child =
            Make("Torch", {ComponentRecord(TransformSystem::Id).Set("Position", Vector3(5, 5, 5)), record},
                 parent.Handle());
        return ModelAttachmentHandle(attachments(), child.ComponentHandle(ModelAttachmentSystem::Id));
    }
    ModelAttachmentSystem* attachments() {
        return static_cast<ModelAttachmentSystem*>(world_.SystemByType(ModelAttachmentSystem::Id));
    }
    ModelHandle model(const EntityHandle& entity) {
        return ModelHandle(static_cast<ModelSystem*>(world_.SystemByType(ModelSystem::Id)),
                           entity.ComponentHandle(ModelSystem::Id));
    }
    // The local matrix the transform system builds from the attachment's row.
    Matrix local(const ModelAttachmentHandle& attachment) {
        auto* transforms = static_cast<TransformSystem*>(world_.SystemByType(TransformSystem::Id));
        return transforms->LocalMatrix(*attachment.Transform().Component());
    }
};

TEST_F(ModelAttachmentSystemTest, TheHelperFrameAimsForwardAtTheTipAndKeepsThePosition) {
    // The tip straight above the joint, the forward helper behind it.
    Matrix m = at({1, 2, 3});
    m[0][0] = 2.0f;   // a scaled joint: the frame replaces the whole rotation part
    ASSERT_TRUE(ModelAttachmentSystem::HelperFrame(m, at({1, 3, 3}), at({1, 2, 2})));
    const float expected[4][4] = {{-1, 0, 0, 1}, {0, 0, 1, 2}, {0, 1, 0, 3}, {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(m[r][c], expected[r][c], 1e-6f) << r << "," << c;
        }
    }
    // A tip on the joint, or a forward helper on the forward line, has no frame.
    for (const auto& [tip, forward] : std::vector<std::pair<Vector3, Vector3>>{
             {{1, 2, 3}, {1, 2, 2}}, {{1, 3, 3}, {1, 5, 3}}}) {
        Matrix kept = at({1, 2, 3});
        EXPECT_FALSE(ModelAttachmentSystem::HelperFrame(kept, at(tip), at(forward)));
        expectMatrixNear(kept, at({1, 2, 3}), 0.0f);
    }
}

// Phase 3 runs the model update (system 2) before the attachments (system 3): the attachment
// takes the pose of the frame it runs in.
TEST_F(ModelAttachmentSystemTest, TheAttachmentTakesTheJointMatrixOfThisFramesPose) {
    const EntityHandle parent = keeper();
    const ModelAttachmentHandle torch = attach(parent, "Bone3");
    AnimationController* controller = model(parent).Controller();
    ASSERT_EQ(torch.Controller(), controller);
    EXPECT_EQ(torch.BoneId(), 3u);
    Matrix previous = Matrix::Identity;
    for (int frame = 0; frame < 3; ++frame) {
        Frame(0.1f);
        const Matrix& joint = controller->BoneTransform(3, 0);
        expectMatrixNear(local(torch), joint);
        EXPECT_GT(std::abs(joint[0][3] - previous[0][3]), 1e-3f) << "the pose moves from frame to frame";
        previous = joint;
    }
}

TEST_F(ModelAttachmentSystemTest, HelperJointsRebuildTheRotation) {
    const EntityHandle parent = keeper();
    const ModelAttachmentHandle staff = attach(parent, "Bone1", "Bone3", "Bone0");
    Frame(0.2f);
    const AnimationController* controller = model(parent).Controller();
    Matrix expected = controller->BoneTransform(1, 0);
    ASSERT_TRUE(ModelAttachmentSystem::HelperFrame(expected, controller->BoneTransform(3, 0),
                                                   controller->BoneTransform(0, 0)));
    expectMatrixNear(local(staff), expected);
}

// A pose that holds still is not written again, but a row changed by someone else, or a new
// joint or helper, is written at the next update as if nothing had been kept.
TEST_F(ModelAttachmentSystemTest, AHeldPoseStillRewritesChangedRowsAndNewJoints) {
    const EntityHandle parent = keeper();
    ModelAttachmentHandle torch = attach(parent, "Bone3");
    Frame(0.1f);
    const AnimationController* controller = model(parent).Controller();
    const Vector3 followed = torch.Transform().Position();
    const Vector3 turned = torch.Transform().Rotation();

    torch.Transform().Position(Vector3(5, 5, 5));
    torch.Transform().Rotation(Vector3(10, 20, 30));
    attachments()->Update(0.0f);
    const Vector3& again = torch.Transform().Position();
    EXPECT_TRUE(again.x == followed.x && again.y == followed.y && again.z == followed.z)
        << "a moved row follows the joint again";
    const Vector3& turnedAgain = torch.Transform().Rotation();
    EXPECT_TRUE(turnedAgain.x == turned.x && turnedAgain.y == turned.y && turnedAgain.z == turned.z)
        << "a turned row takes the joint's angles again";

    torch.BoneId(1);
    attachments()->Update(0.0f);
    Frame(0.0f);
    expectMatrixNear(local(torch), controller->BoneTransform(1, 0));

    torch.TipHelperId(3);
    torch.ForwardHelperId(0);
    attachments()->Update(0.0f);
    Frame(0.0f);
    Matrix expected = controller->BoneTransform(1, 0);
    ASSERT_TRUE(ModelAttachmentSystem::HelperFrame(expected, controller->BoneTransform(3, 0),
                                                   controller->BoneTransform(0, 0)));
    expectMatrixNear(local(torch), expected);
}

TEST_F(ModelAttachmentSystemTest, NamesResolveThroughTheHandleButNotThroughTheAttributeTable) {
    const EntityHandle parent = keeper();
    ModelAttachmentHandle torch = attach(parent, "Unnamed Bone");
    EXPECT_EQ(torch.BoneId(), ModelAttachmentSystem::NoBone);
    Frame(0.1f);
    EXPECT_TRUE(unmoved(torch)) << "an unknown joint never moves";

    Attribute* attribute = EntitySystem::GetAttributeTable(ModelAttachmentSystem::Id).Find("BoneName");
    FixedString name("Bone2");
    attribute->set(AttributeParam{attachments(), torch.Component(), reinterpret_cast<char*>(&name)});
    EXPECT_EQ(torch.BoneName(), "Bone2");
    EXPECT_EQ(torch.BoneId(), ModelAttachmentSystem::NoBone);

    torch.BoneName(FixedString("Bone2"));
    EXPECT_EQ(torch.BoneId(), 2u);
    Frame(0.1f);
    expectMatrixNear(local(torch), model(parent).Controller()->BoneTransform(2, 0));
}

TEST_F(ModelAttachmentSystemTest, ComponentsThatCannotFollowDoNotStopTheOthers) {
    const EntityHandle still = keeper("Models/TestShapes.sbm");
    const ModelAttachmentHandle onStatic = attach(still, "Bone3");
    const ModelAttachmentHandle orphan = attach(EntityHandle(&world_, EntityHandle::None), "Bone3");
    const EntityHandle parent = keeper();
    ModelAttachmentHandle beyond = attach(parent, "Bone3");
    beyond.BoneId(99);
    const ModelAttachmentHandle torch = attach(parent, "Bone3");
    EXPECT_EQ(onStatic.Controller(), nullptr);
    EXPECT_EQ(orphan.Controller(), nullptr);
    Frame(0.1f);
    for (const ModelAttachmentHandle& idle : {onStatic, orphan, beyond}) {
        EXPECT_TRUE(unmoved(idle)) << idle.ParentEntity().Handle();
    }
    expectMatrixNear(local(torch), model(parent).Controller()->BoneTransform(3, 0));
}

// A reload deletes the controller the attachment held; a new parent brings another one.
TEST_F(ModelAttachmentSystemTest, AReloadOrANewParentResolvesTheAttachmentAgain) {
    const EntityHandle parent = keeper();
    const ModelAttachmentHandle torch = attach(parent, "Bone2");
    Frame(0.1f);
    model(parent).ModelPath(FixedString("Models/TestCapsule.sbm"));   // Bone0 to Bone2
    Seam();
    AnimationController* controller = model(parent).Controller();
    ASSERT_NE(controller, nullptr);
    ClipInstance* bend = nullptr;   // the Keeper's tree has no clip for this model
    controller->CreateClipInstance(bend, "Bend", 0);
    ASSERT_NE(bend, nullptr);
    Frame(0.1f);
    EXPECT_EQ(torch.Controller(), controller);
    expectMatrixNear(local(torch), controller->BoneTransform(2, 0));

    const EntityHandle other = keeper();
    EntityHandle child = torch.ParentEntity();
    EntityHandle newParent = other;
    world_.ReparentEntity(child, newParent);
    world_.ProcessQueues();
    EXPECT_EQ(torch.Controller(), model(other).Controller());
    Frame(0.1f);
    expectMatrixNear(local(torch), model(other).Controller()->BoneTransform(2, 0));
}

}  // namespace
}  // namespace Talvek
