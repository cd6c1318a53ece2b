#include "engine/graphics/render/CameraSystem.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/templates/ScopeGuard.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CompositorBase.h"
#include "engine/graphics/render/CompositorChain.h"
#include "engine/graphics/device/RenderTarget.h"
#include "engine/world/TransformSystem.h"
#include "tests/engine/graphics/render/RenderFixture.h"

namespace Talvek {
namespace {

using Test::ComponentRecord;

std::vector<FixedString> texts(const std::vector<std::string>& values) {
    return std::vector<FixedString>(values.begin(), values.end());
}

class CameraSystemTest : public Test::RenderWorldFixture {
protected:
    CameraHandle camera(const std::string& name, const ComponentRecord& record,
                        const Vector3& position = {0, 0, 0}) {
        EntityHandle entity = Make(name, {ComponentRecord(TransformSystem::Id).Set("Position", position), record});
        return CameraHandle(static_cast<CameraSystem*>(world_.SystemByType(CameraSystem::Id)),
                            entity.ComponentHandle(CameraSystem::Id));
    }
};

TEST_F(CameraSystemTest, TargetsAreGroupedBySizeWithFormatsByExactName) {
    struct Case {
        unsigned groupSize;
        std::vector<size_t> groups;
    };
    const std::vector<std::string> formats = {"RGBA", "rgba", "RGBAX", "", "RGBA"};
    for (const Case& c : {Case{4, {4, 1}}, Case{2, {2, 2, 1}}}) {
        ComponentRecord record(CameraSystem::Id);
        record.Set("MRTGroupSize", c.groupSize)
            .SetArray("Target_Name", texts({"a", "b", "c", "d", "e"}))
            .SetArray("Target_Format", texts(formats));
        CameraHandle handle = camera("Targets", record);
        Camera* graphics = handle.GraphicsCamera();
        ASSERT_EQ(graphics->MRTGroupCount(), c.groups.size());
        unsigned j = 0;
        for (unsigned g = 0; g < c.groups.size(); ++g) {
            ASSERT_EQ(graphics->RenderTargets(g).size(), c.groups[g]);
            for (RenderTarget* target : graphics->RenderTargets(g)) {
                EXPECT_EQ(target->Format(), formats[j] == "RGBA" ? 28u : 41u) << "target " << j;
                EXPECT_TRUE(target->FollowsScreen());
                ++j;
            }
        }
    }
}

TEST_F(CameraSystemTest, LastAwakenedMainCameraWinsAndUICameraFitsTheScreen) {
    CameraHandle first = camera("First", ComponentRecord(CameraSystem::Id).Set("IsMainCamera", true));
    CameraHandle second = camera("Second", ComponentRecord(CameraSystem::Id).Set("IsMainCamera", true));
    EXPECT_EQ(CameraSystem::MainCamera().Component(), second.Component());
    EXPECT_EQ(first.IsMainCamera(), 0u);
    EXPECT_EQ(second.IsMainCamera(), 1u);
    EXPECT_EQ(queue_->MainCamera(), second.CameraId());

    // One world unit per pixel at z = -24 on this 48-pixel-high screen: 2 x atan(1).
    CameraHandle ui = camera("UI", ComponentRecord(CameraSystem::Id).Set("UICamera", true), {0, 0, -24});
    EXPECT_NEAR(ui.FovY(), 90.0f, 1e-4f);
    EXPECT_EQ(queue_->UICamera(), ui.CameraId());
}

TEST_F(CameraSystemTest, ValuesReachTheCameraAtTheHandshake) {
    CameraHandle handle = camera("Main", ComponentRecord(CameraSystem::Id), {1, 2, 3});
    Camera* graphics = handle.GraphicsCamera();
    Frame();
    EXPECT_NEAR(graphics->Position().x, 1.0f, 1e-5f);
    EXPECT_NEAR(graphics->Position().z, 3.0f, 1e-5f);
    EXPECT_NEAR(graphics->Far(), 10000.0f, 100.0f);

    handle.ClearColor(Color(1, 0, 0, 1));
    handle.FovY(30);
    handle.ClearDepth(0);
    EXPECT_EQ(handle.FovY(), 30.0f);
    EXPECT_EQ(graphics->ClearColor().r, 0.0f) << "not before the handshake";
    world_.Update(0.016f);
    EXPECT_EQ(graphics->ClearColor().r, 0.0f);
    Seam();
    EXPECT_EQ(graphics->ClearColor().r, 1.0f);
    EXPECT_TRUE(graphics->ClearDepth()) << "ClearDepth is not sent after awake";
    const Matrix expected = Matrix::PerspectiveFOV(Degree(30), float(Width) / Height, 0.01f, 10000.0f);
    EXPECT_FLOAT_EQ(graphics->Projection()[1][1], expected[1][1]);
}

TEST_F(CameraSystemTest, PriorityOrdersCamerasAndDeinitUnregisters) {
    CameraHandle late = camera("Late", ComponentRecord(CameraSystem::Id).Set("Priority", 5u));
    CameraHandle early = camera("Early", ComponentRecord(CameraSystem::Id).Set("Priority", 1u));
    CameraHandle tie = camera("Tie", ComponentRecord(CameraSystem::Id).Set("Priority", 1u));
    queue_->SortCameras();
    EXPECT_EQ(queue_->CamerasOrdered(),
              (std::vector<unsigned>{early.CameraId(), tie.CameraId(), late.CameraId()}));

    const unsigned id = early.CameraId();
    EntityHandle entity = early.ParentEntity();
    world_.DestroyEntity(entity);
    world_.ProcessQueues();
    EXPECT_EQ(queue_->Camera(id), nullptr);
    EXPECT_NE(queue_->Camera(tie.CameraId()), nullptr) << "a higher id is still found";
}

int renderedPasses = 0;

class CountingPass : public CompositorBase {
public:
    explicit CountingPass(GraphicsSystem* graphics) : CompositorBase(graphics) {}
    void Render() override { ++renderedPasses; }
};

TEST_F(CameraSystemTest, ChainsAreBuiltByNameAndUnknownNamesLeftOut) {
    CompositorChain::CompositorTable()["CountingPass"] = [](GraphicsSystem* g) -> CompositorBase* {
        return new CountingPass(g);
    };
    // The table is process-wide: the entry goes again however the test ends.
    ScopeGuard unregister([] { CompositorChain::CompositorTable().erase("CountingPass"); });
    ComponentRecord record(CameraSystem::Id);
    record.SetArray("Target_Name", texts({"colour"}))
        .SetArray("Target_Format", texts({"RGBA"}))
        .SetArray("Compositor_Name", texts({"CountingPass", "NoSuchPass", "CountingPass"}));
    CameraHandle handle = camera("Chain", record);
    CompositorChain* chain = handle.GraphicsCamera()->CompositorChain();
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(chain->Compositors().size(), 2u);
    EXPECT_NE(chain->Compositors()[0]->Output(), nullptr);
    chain->Input(handle.GraphicsCamera()->RenderTarget(0, 0));
    EXPECT_EQ(chain->Compositors()[0]->Input().SourceTarget(), handle.GraphicsCamera()->RenderTarget(0, 0));
    EXPECT_EQ(chain->Compositors()[1]->Input().SourceTarget(), chain->Compositors()[0]->Output());
    renderedPasses = 0;
    chain->Render();
    EXPECT_EQ(renderedPasses, 2);
}

// "Target_Index" is only carried; a chain or targets taken out of their columns are the
// taker's, and the component's teardown leaves them alone.
TEST_F(CameraSystemTest, TargetIndexIsCarriedAndTakenOutPartsAreNotFreedWithTheComponent) {
    CompositorChain::CompositorTable()["CountingPass"] = [](GraphicsSystem* g) -> CompositorBase* {
        return new CountingPass(g);
    };
    // The table is process-wide: the entry goes again however the test ends.
    ScopeGuard unregister([] { CompositorChain::CompositorTable().erase("CountingPass"); });
    ComponentRecord record(CameraSystem::Id);
    record.SetArray("Target_Name", texts({"colour"}))
        .SetArray("Target_Format", texts({"RGBA"}))
        .SetArray("Target_Index", std::vector<unsigned>{7, 3})
        .SetArray("Compositor_Name", texts({"CountingPass"}));
    CameraHandle handle = camera("Parts", record);
    EXPECT_EQ(handle.TargetIndex(), (std::vector<uint32_t>{7, 3}));
    handle.TargetIndex({1});
    EXPECT_EQ(handle.TargetIndex(), std::vector<uint32_t>{1});

    CompositorChain* chain = handle.Compositors();
    std::vector<std::vector<RenderTarget*>> targets = handle.RenderTargets();
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(targets.size(), 1u);
    handle.Compositors(nullptr);
    handle.RenderTargets({});
    handle.CompositorName(texts({"Other"}));
    EXPECT_EQ(handle.CompositorName(), texts({"Other"}));
    EntityHandle entity = handle.ParentEntity();
    world_.DestroyEntity(entity);
    world_.ProcessQueues();

    chain->Deinit();   // still ours: the sanitizer build would catch a second free
    delete chain;
    targets[0][0]->Deinit();
    graphics_.DestroyRenderTarget(targets[0][0]);
}

}  // namespace
}  // namespace Talvek
