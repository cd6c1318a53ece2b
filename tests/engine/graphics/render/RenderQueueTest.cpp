#include "engine/graphics/render/RenderQueue.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/graphics/render/Camera.h"
#include "engine/graphics/resources/Material.h"
#include "tests/engine/graphics/render/RenderFixture.h"

namespace Talvek {
namespace {

struct KeyInput {
    unsigned layer;
    bool transparent;
    uint32_t material;
    float depth;
};

struct OrderCase {
    const char* what;
    KeyInput first;    // sorts before
    KeyInput second;
};

uint64_t keyOf(const KeyInput& in) { return RenderQueue::SortKey(in.layer, in.transparent, in.material, in.depth); }

TEST(RenderQueueKeyTest, KeysOrderLayersTransparencyMaterialsAndDepth) {
    const OrderCase cases[] = {
        {"opaque: nearer first", {1, false, 4, 1.0f}, {1, false, 4, 5.0f}},
        {"opaque: fractions count", {1, false, 4, 2.25f}, {1, false, 4, 2.5f}},
        {"transparent: farther first", {1, true, 4, 5.0f}, {1, true, 4, 1.0f}},
        {"opaque before transparent", {1, false, 900, 99.0f}, {1, true, 1, 0.5f}},
        {"lower layer first", {0, true, 900, 99.0f}, {1, false, 1, 0.5f}},
        {"opaque grouped by material before depth", {1, false, 1, 50.0f}, {1, false, 2, 0.5f}},
        {"opaque behind the camera after everything in front", {1, false, 4, 1000.0f}, {1, false, 4, -1.0f}},
        {"layer wraps at 8: layer 9 before layer 2", {9, false, 4, 1.0f}, {2, false, 4, 1.0f}},
    };
    for (const OrderCase& c : cases) {
        EXPECT_LT(keyOf(c.first), keyOf(c.second)) << c.what;
    }
    EXPECT_EQ(keyOf({9, true, 7, 3.0f}), keyOf({1, true, 7, 3.0f}));
    EXPECT_EQ(keyOf({3, true, 7, 3.0f}) >> 60, (3u << 1) | 1u);
    EXPECT_EQ(keyOf({0, false, 7, 3.0f}) >> 30, 7u);
}

TEST(RenderQueueKeyTest, DepthCodesPackWholeAndFractionalParts) {
    const std::pair<float, uint32_t> cases[] = {
        {0.0f, 0},
        {1.5f, (1u << 14) | 8191},
        {32770.0f, 2u << 14},                    // 15 integer bits wrap
        {-1.0f, (1u << 30) - (1u << 14)},        // behind: just below 2^30
        {-0.0f, 0},
    };
    for (const auto& [depth, code] : cases) {
        EXPECT_EQ(RenderQueue::DepthCode(depth), code) << depth;
    }
    // Beyond the integer range, in front or behind: the farthest code, after every nearer one.
    for (float huge : {1e30f, -1e30f}) {
        EXPECT_EQ(RenderQueue::DepthCode(huge), (1u << 30) - 1);
    }
}

// Queued objects that record who drew them with which pass.
struct DrawLog {
    std::vector<std::pair<int, unsigned>> draws;   // (object tag, pass)
};

struct Tagged {
    int tag;
    DrawLog* log;
    void draw(RenderObject& object) { log->draws.push_back({tag, object.pass}); }
};

RenderObject objectAt(Tagged& tagged, const Vector3& position, const RenderObject::MaterialHandle& material = {},
                      unsigned char layer = 1) {
    RenderObject object;
    RenderObject::Create(object, layer, Matrix::Translation(position), material,
                         RenderObject::DrawCallback::FromMethod<Tagged, &Tagged::draw>(&tagged));
    return object;
}

TEST(RenderQueueCameraTest, FreedIdsAreReusedAndHigherIdsStayReachable) {
    RenderQueue queue(nullptr, 2);
    Camera a(nullptr), b(nullptr), c(nullptr), d(nullptr);
    EXPECT_EQ(queue.RegisterCamera(&a), 0u);
    EXPECT_EQ(queue.RegisterCamera(&b), 1u);
    EXPECT_EQ(queue.RegisterCamera(&c), 2u);
    queue.UnregisterCamera(0);
    EXPECT_EQ(queue.Camera(0), nullptr);
    EXPECT_EQ(queue.Camera(2), &c) << "an id above a freed one is found by its own slot";
    EXPECT_EQ(queue.CamerasOrdered(), (std::vector<unsigned>{1, 2}));
    EXPECT_EQ(queue.RegisterCamera(&d), 0u);
    EXPECT_EQ(queue.Camera(0), &d);
    queue.UnregisterCamera(7);
    queue.UnregisterCamera(1);
    queue.UnregisterCamera(1);
    EXPECT_EQ(queue.Camera(5), nullptr);
    EXPECT_EQ(queue.CamerasOrdered(), (std::vector<unsigned>{2, 0}));
    queue.ClearCameras();
    EXPECT_TRUE(queue.CamerasOrdered().empty());
    EXPECT_EQ(queue.RegisterCamera(&a), 0u);
}

TEST(RenderQueueCameraTest, CamerasSortByPriorityThenRegistration) {
    RenderQueue queue(nullptr, 2);
    std::vector<Camera> cameras(5, Camera(nullptr));
    const unsigned priorities[] = {2, 0, 2, 1, 0};
    for (unsigned i = 0; i < 5; ++i) {
        cameras[i].Priority(priorities[i]);
        queue.RegisterCamera(&cameras[i]);
    }
    queue.UnregisterCamera(1);   // the rest keep their registration order
    queue.SortCameras();
    EXPECT_EQ(queue.CamerasOrdered(), (std::vector<unsigned>{4, 3, 0, 2}));
    cameras[2].Priority(0);
    queue.SortCameras();
    EXPECT_EQ(queue.CamerasOrdered(), (std::vector<unsigned>{2, 4, 3, 0}));
}

TEST(RenderQueueCameraTest, ObjectsForUnknownCamerasAreDroppedAndSwapEmptiesTheNextSide) {
    RenderQueue queue(nullptr, 2);
    Camera camera(nullptr);
    DrawLog log;
    Tagged tagged{1, &log};
    queue.AddRenderObject(objectAt(tagged, {0, 0, 1}), 0);
    EXPECT_TRUE(queue.FillObjects().empty());
    const unsigned id = queue.RegisterCamera(&camera);
    queue.AddRenderObject(objectAt(tagged, {0, 0, 1}), id);
    queue.AddRenderObject(objectAt(tagged, {0, 0, 1}), id + 1);
    ASSERT_EQ(queue.FillObjects().size(), 1u);
    EXPECT_EQ(queue.FillObjects()[0].cameraId, id);
    EXPECT_EQ(queue.ActiveQueue()[id].objects.size(), 1u);

    ASSERT_NE(queue.Allocator().Allocate(100), nullptr);
    EXPECT_EQ(queue.MemoryTotal(), 1u);
    queue.SwapQueue(nullptr);
    EXPECT_EQ(queue.MemoryUsed(), 100u);
    EXPECT_EQ(queue.MemoryTotal(), RenderQueue::ALLOCATOR_SIZE);
    EXPECT_EQ(queue.Allocator().Used(), 0u);
    EXPECT_EQ(queue.ReadSide(), 0u);
    EXPECT_EQ(queue.FillSide(), 1u);
    EXPECT_TRUE(queue.FillObjects().empty());
    EXPECT_TRUE(queue.ActiveQueue()[id].active);
}

TEST(RenderQueueCameraTest, DepthIsMeasuredAlongTheCameraAxis) {
    RenderQueue queue(nullptr, 2);
    Camera camera(nullptr);
    // Turned and moved: 3 units ahead and far off to the side is depth 3.
    const Matrix world = Matrix::Translation(0, 0, -10) * Matrix::RotationAxisAngle({0, 1, 0}, Degree(90));
    camera.ViewFromTransform(world);
    const unsigned id = queue.RegisterCamera(&camera);
    DrawLog log;
    Tagged tagged{1, &log};
    queue.AddRenderObject(objectAt(tagged, world.Position() + world.Forward() * 3.0f + world.Up() * 100.0f), id);
    EXPECT_EQ(queue.FillObjects()[0].sortKey & 0x3FFFFFFFu, RenderQueue::DepthCode(3.0f));
}

class RenderQueueDrawTest : public Test::RenderFixture {};

TEST_F(RenderQueueDrawTest, RunsDrawOncePerPassInPassOrderAndObjectsFrontToBack) {
    const auto twoPass = BakeMaterial("TwoPass.mat.bin", R"(Material:
  Passes:
    - Shader: Shaders/Default.sdr.bin
    - Shader: Shaders/Default.sdr.bin
)");
    const auto glass = BakeMaterial("Glass.mat.bin", R"(Material:
  Passes:
    - Shader: Shaders/Default.sdr.bin
      Blend:
        - Enable: true
          Src: SrcAlpha
          Dest: InvSrcAlpha
)");
    ASSERT_TRUE(twoPass.Loaded() && glass.Loaded());
    ASSERT_TRUE(glass->HasAlphaBlending());

    RenderQueue queue(&graphics_, 2);
    Camera camera(&graphics_);
    const unsigned id = queue.RegisterCamera(&camera);
    DrawLog log;
    std::vector<Tagged> tags;
    for (int i = 0; i < 5; ++i) {
        tags.push_back({i, &log});
    }
    queue.AddRenderObject(objectAt(tags[0], {0, 0, 9}, glass), id);
    queue.AddRenderObject(objectAt(tags[1], {0, 0, 7}, twoPass), id);
    queue.AddRenderObject(objectAt(tags[2], {0, 0, 2}, twoPass), id);
    queue.AddRenderObject(objectAt(tags[3], {0, 0, 3}, glass), id);
    queue.AddRenderObject(objectAt(tags[4], {0, 0, 5}, twoPass, 0), id);   // a lower layer
    queue.SwapQueue(nullptr);
    queue.Draw();

    const std::vector<std::pair<int, unsigned>> expected = {
        {4, 0}, {4, 1},                   // layer 0
        {2, 0}, {1, 0}, {2, 1}, {1, 1},   // opaque run, front to back, pass by pass
        {0, 0}, {3, 0},                   // transparent, back to front
    };
    EXPECT_EQ(log.draws, expected);
    EXPECT_EQ(queue.ObjectsDrawn(), 8u);
    EXPECT_EQ(Camera::ActiveCamera(), nullptr);

    // The drawn side is not drawn again after the next swap: nothing was queued since.
    log.draws.clear();
    queue.SwapQueue(nullptr);
    queue.Draw();
    EXPECT_TRUE(log.draws.empty());
}

}  // namespace
}  // namespace Talvek
