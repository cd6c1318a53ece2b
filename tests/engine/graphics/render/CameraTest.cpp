#include "engine/graphics/render/Camera.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/graphics/device/RenderTarget.h"
#include "tests/engine/graphics/device/GraphicsFixture.h"

namespace Talvek {
namespace {

float side(const Vector4& plane, const Vector3& p) { return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w; }

TEST(CameraTest, NewCameraHasIdentityMatricesAndZeroCaches) {
    Camera camera(nullptr);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(camera.View()[0][i], Matrix::Identity[0][i]);
        EXPECT_EQ(camera.Projection()[0][i], Matrix::Identity[0][i]);
    }
    EXPECT_EQ(camera.Near(), 0.0f);
    EXPECT_EQ(camera.Far(), 0.0f);
    for (const Vector4& plane : camera.Frustum()) {
        EXPECT_EQ(plane.x, 0.0f);
        EXPECT_EQ(plane.y, 0.0f);
        EXPECT_EQ(plane.z, 0.0f);
        EXPECT_EQ(plane.w, 0.0f);
    }
    EXPECT_EQ(camera.MRTGroupCount(), 1u);
    EXPECT_TRUE(camera.RenderTargets(0).empty());
    EXPECT_TRUE(camera.Composite());
    EXPECT_TRUE(camera.ClearRenderTarget());
}

TEST(CameraTest, NearAndFarComeFromTheProjection) {
    Camera camera(nullptr);
    camera.Projection(Matrix::PerspectiveFOV(Degree(45), 16.0f / 9.0f, 0.01f, 10000.0f));
    EXPECT_NEAR(camera.Near(), 0.01f, 1e-5f);
    // The float matrix holds far / (far - near) = 1.000001 to a few ulps only.
    EXPECT_NEAR(camera.Far(), 10000.0f, 100.0f);
    camera.Projection(Matrix::PerspectiveFOV(Degree(60), 1, 0.5f, 200.0f));
    EXPECT_NEAR(camera.Near(), 0.5f, 1e-5f);
    EXPECT_NEAR(camera.Far(), 200.0f, 0.01f);
}

TEST(CameraTest, FrustumPlanesSeparateInsideFromOutside) {
    Camera camera(nullptr);
    camera.Projection(Matrix::PerspectiveFOV(Degree(45), 1, 0.01f, 10000));
    const auto& planes = camera.Frustum();
    // Behind the eye: outside the near plane. In front: inside all six.
    EXPECT_GT(side(planes[4], {0, 0, -1}), 0.0f);
    for (const Vector4& plane : planes) {
        EXPECT_LT(side(plane, {0, 0, 1}), 0.0f);
    }
    // Left, right, bottom, top and far, each from a point just past that side.
    const Vector3 past[] = {{-2, 0, 1}, {2, 0, 1}, {0, -2, 1}, {0, 2, 1}, {0, 0, 20000}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_GT(side(planes[i < 4 ? i : 5], past[i]), 0.0f) << "plane " << (i < 4 ? i : 5);
    }

    // A moved camera moves its frustum: a point ahead of the new eye is inside.
    camera.ViewFromTransform(Matrix::Translation(100, 0, 0));
    for (const Vector4& plane : camera.Frustum()) {
        EXPECT_LT(side(plane, {100, 0, 5}), 0.0f);
    }
    EXPECT_GT(side(camera.Frustum()[0], {0, 0, 5}), 0.0f);
}

TEST(CameraTest, PositionAndDirectionFollowTheView) {
    Camera camera(nullptr);
    camera.View(Matrix::Translation(1, 2, 3).AffineInversed());
    EXPECT_NEAR(camera.Position().x, 1.0f, 1e-6f);
    EXPECT_NEAR(camera.Position().y, 2.0f, 1e-6f);
    EXPECT_NEAR(camera.Position().z, 3.0f, 1e-6f);

    // Turned a quarter about y and moved: the cached position is refreshed.
    const Matrix world = Matrix::Translation(-4, 0, 5) * Matrix::RotationAxisAngle({0, 1, 0}, Degree(90));
    camera.ViewFromTransform(world);
    EXPECT_NEAR(camera.Position().x, -4.0f, 1e-5f);
    EXPECT_NEAR(camera.Position().z, 5.0f, 1e-5f);
    const Vector3 forward = world.Forward();
    EXPECT_NEAR(camera.Direction().x, forward.x, 1e-5f);
    EXPECT_NEAR(camera.Direction().z, forward.z, 1e-5f);
}

TEST(CameraTest, TargetLookupIsRangeChecked) {
    Camera camera(nullptr);
    auto* fake = reinterpret_cast<RenderTarget*>(0x10);
    camera.MRTGroupCount(2);
    camera.RenderTargets({fake, fake}, 1);
    EXPECT_EQ(camera.RenderTarget(1, 1), fake);
    EXPECT_EQ(camera.RenderTarget(2, 1), nullptr);
    EXPECT_EQ(camera.RenderTarget(0, 0), nullptr);
    EXPECT_EQ(camera.RenderTarget(0, 5), nullptr);
}

class CameraTargetTest : public ::Talvek::Test::GraphicsFixture {
protected:
    RenderTarget* makeTarget(const Color& fill) {
        RenderTarget* target = nullptr;
        graphics_.CreateRenderTarget(target);
        EXPECT_TRUE(target->Init(Vector2(8, 8), 28, false, false));
        target->Clear(fill, false);
        targets_.push_back(target);
        return target;
    }
    void TearDown() override {
        for (RenderTarget*& target : targets_) {
            target->Deinit();
            graphics_.DestroyRenderTarget(target);
        }
        ::Talvek::Test::GraphicsFixture::TearDown();
    }
    ::Talvek::Test::Rgba pixelOf(RenderTarget* target) { return Pixel(target->ColorTexture_(), 1, 1); }

    std::vector<RenderTarget*> targets_;
};

TEST_F(CameraTargetTest, SetClearsEveryGroupOnceAndLeavesGroupZeroBound) {
    const Color grey(0.5f, 0.5f, 0.5f, 1);
    Camera camera(&graphics_);
    camera.MRTGroupCount(2);
    RenderTarget* a = makeTarget(grey);
    RenderTarget* b = makeTarget(grey);
    RenderTarget* c = makeTarget(grey);
    RenderTarget* d = makeTarget(grey);
    camera.RenderTargets({a, b}, 0);
    camera.RenderTargets({c, d}, 1);
    camera.ClearColor(Color(1, 0, 0, 1));

    camera.Set();
    EXPECT_EQ(Camera::ActiveCamera(), &camera);
    EXPECT_EQ(camera.ActiveMRTGroup(), 0u);
    for (RenderTarget* target : {a, b, c, d}) {
        EXPECT_TRUE(::Talvek::Test::Near(pixelOf(target), {255, 0, 0, 255}));
    }
    camera.BindMRTGroup(5);
    EXPECT_EQ(camera.ActiveMRTGroup(), 0u);
    camera.BindMRTGroup(1);
    EXPECT_EQ(camera.ActiveMRTGroup(), 1u);
    camera.Unset();
    EXPECT_EQ(Camera::ActiveCamera(), nullptr);

    // Clearing off: nothing is cleared.
    camera.ClearRenderTarget(false);
    camera.ClearColor(Color(0, 0, 1, 1));
    camera.Set();
    camera.Unset();
    for (RenderTarget* target : {a, b, c, d}) {
        EXPECT_TRUE(::Talvek::Test::Near(pixelOf(target), {255, 0, 0, 255}));
    }
}

TEST_F(CameraTargetTest, CameraWithoutTargetsClearsTheBackBuffer) {
    Camera camera(&graphics_);
    camera.ClearColor(Color(0, 1, 0, 1));
    camera.Set();
    EXPECT_TRUE(::Talvek::Test::Near(Pixel(3, 3), {0, 255, 0, 255}));
    camera.Unset();
    EXPECT_EQ(Camera::ActiveCamera(), nullptr);
}

}  // namespace
}  // namespace Talvek
