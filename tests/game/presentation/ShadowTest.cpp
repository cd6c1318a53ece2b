/*
 * Checks shadow mapping from the fit of a light's camera round a box to the shadow on the drawn
 * floor. FitBox is tested alone by projecting the box's corners into clip space. The other tests
 * run the whole world, where a shadow source needs a directional light beside it and a caster
 * needs a model. The fit happens at a frame's seam and casters are queued in the update after it,
 * so these tests run several frames before they look.
 */
#include "game/presentation/ShadowSourceSystem.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/graphics/render/RenderQueue.h"
#include "game/presentation/DirectionalLightSystem.h"
#include "game/presentation/ShadowCasterSystem.h"
#include "tests/game/presentation/LightingFixture.h"

namespace Quillmoor::Test {
namespace {

using Talvek::AABB;
using Talvek::Matrix;
using Talvek::Vector3;
using Talvek::Vector4;

// Where a point lands in the fitted camera's clip space.
Vector3 clip(const Matrix& view, const Matrix& projection, const Vector3& p) {
    // Transform works in place. The view is applied first, then the projection, and the division
    // by w gives clip coordinates.
    Vector4 v(p.x, p.y, p.z, 1);
    (projection * view).Transform(v);
    return {v.x / v.w, v.y / v.w, v.z / v.w};
}

bool finite(const Matrix& m) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (!std::isfinite(m[r][c])) {
                return false;
            }
        }
    }
    return true;
}

// Compares exactly, without a tolerance, because a kept fit must not change at all. A NaN element
// makes the result false, even against itself.
bool same(const Matrix& a, const Matrix& b) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (a[r][c] != b[r][c]) {
                return false;
            }
        }
    }
    return true;
}

TEST(ShadowFitTest, TheFittedCameraJustCoversTheBoxForAnyLight) {
    // Beyond the plain slanted case these are the degenerate ones: light parallel to the vertical
    // axis, a box without height, and a box without any size. The light direction need not have
    // length 1, as (0, -3, 0) shows.
    struct Case {
        const char* name;
        AABB box;
        Vector3 toLight;
    } cases[] = {
        {"slanted light", AABB({-1, 0, -2}, {3, 2, 1}), {1, 2, 0.5f}},
        {"straight down", AABB({-1, 0, -1}, {1, 1, 1}), {0, 1, 0}},
        {"straight up", AABB({-1, 0, -1}, {1, 1, 1}), {0, -3, 0}},
        {"flat caster", AABB({-2, 0, -2}, {2, 0, 2}), {0, 1, 0}},
        {"a point", AABB({1, 1, 1}, {1, 1, 1}), {1, 1, 0}},
    };
    for (const Case& c : cases) {
        Matrix view, projection;
        ShadowSourceSystem::FitBox(c.box, c.toLight, {0, 5, -5}, view, projection);
        // Has to come before the limits below: std::max(x, NaN) keeps x, so a broken matrix would
        // otherwise pass them.
        ASSERT_TRUE(finite(view) && finite(projection)) << c.name;
        // The depth range starts inverted, so the corners set both ends: a first corner at 0.3
        // makes zMin and zMax 0.3.
        float x = 0, y = 0, zMin = 1, zMax = 0;
        // The eight corners suffice, since a box lies inside the frustum when all its corners do.
        for (float px : {c.box.Min().x, c.box.Max().x}) {
            for (float py : {c.box.Min().y, c.box.Max().y}) {
                for (float pz : {c.box.Min().z, c.box.Max().z}) {
                    const Vector3 p = clip(view, projection, {px, py, pz});
                    // The absolute value folds both sides together, so 1 means that some corner
                    // touches the left or right edge.
                    x = std::max(x, std::fabs(p.x));
                    y = std::max(y, std::fabs(p.y));
                    zMin = std::min(zMin, p.z);
                    zMax = std::max(zMax, p.z);
                }
            }
        }
        // Every corner inside, the widest ones on the edges (unless raised for flatness).
        EXPECT_LE(x, 1.0001f) << c.name;
        EXPECT_LE(y, 1.0001f) << c.name;
        EXPECT_GE(zMin, -0.0001f) << c.name;
        EXPECT_LE(zMax, 1.0001f) << c.name;
        // Only this box has extent in every direction seen from its light, so only here must the
        // fit be tight on all sides. The others may be widened to avoid a zero-sized frustum.
        if (std::string(c.name) == "slanted light") {
            EXPECT_NEAR(x, 1, 1e-4) << c.name;
            EXPECT_NEAR(y, 1, 1e-4) << c.name;
            EXPECT_NEAR(zMin, 0, 1e-4) << c.name;
            EXPECT_NEAR(zMax, 1, 1e-4) << c.name;
        }
    }
}

// Gives each test a camera over an empty floor. Suns and casters are added by the tests
// themselves, since their number is what several of them check.
class ShadowTest : public LightingFixture {
protected:
    void SetUp() override {
        LightingFixture::SetUp();
        makeCamera();
        makeFloor();
    }
    // The caster of the tests: a unit box standing 0.5 to 1.5 above the floor's centre.
    Talvek::EntityHandle makeCaster() {
        return Make("Caster", {ComponentRecord(Talvek::TransformSystem::Id).Set("Position", Vector3(0, 1, 0)),
                               ComponentRecord(Talvek::ModelSystem::Id).Set("ModelPath", Talvek::FixedString(WhiteBox())),
                               ComponentRecord(ShadowCasterSystem::Id)});
    }
    // The one shadow camera's view and projection, as the last seam set them.
    std::pair<Matrix, Matrix> shadowCamera() {
        // The callback overwrites the pair for each shadow, so the result is meaningful with a
        // single source. The matrices are copied and stay as they were when later frames refit the
        // camera.
        std::pair<Matrix, Matrix> matrices;
        static_cast<ShadowSourceSystem*>(world_.SystemByType(ShadowSourceSystem::Id))
            ->ForEachShadow([&](Talvek::RenderTarget*, const Talvek::Camera& camera) {
                matrices = {camera.View(), camera.Projection()};
            });
        return matrices;
    }
    // A sun whose light comes down at 45 degrees towards +x.
    Talvek::EntityHandle makeSun(const std::string& name = "Sun") {
        // The light moves one unit along x for each unit it falls, so a point at height h throws
        // its shadow h further along +x.
        return Make(name, {ComponentRecord(DirectionalLightSystem::Id)
                               .Set("Direction", Vector3(1, -1, 0))
                               .Set("Color", Talvek::Color(0.8f, 0.8f, 0.8f, 1)),
                           ComponentRecord(ShadowSourceSystem::Id)});
    }
};

TEST_F(ShadowTest, ABoxShadowsTheFloorAlongTheLightAndNotBesideIt) {
    makeSun();
    // The caster stands 0.5 to 1.5 above the floor: its shadow falls from x 0 to 2.
    makeCaster();
    Talvek::RenderTarget* output = nullptr;
    // One frame is not enough: the fit has to exist before the caster can be queued for the shadow
    // camera. Only the last image is read.
    for (int frame = 0; frame < 3; ++frame) {
        output = DrawFrame();
    }
    // The shadow's near edge comes from the box's lower left edge, -0.5 + 0.5 = 0, its far edge
    // from the upper right one, 0.5 + 1.5 = 2. Along z it stays within the box's own -0.5 to 0.5,
    // so z = 2 is clear of it.
    const int lit = At(output, {-2, 0, 1.5f}).pixel.r;
    const int shaded = At(output, {1.5f, 0, 0}).pixel.r;
    const int beside = At(output, {1.5f, 0, 2}).pixel.r;
    // The root of 0.5 is the cosine of 45 degrees between light and floor normal: 0.64 * 0.7071 +
    // 0.04 = 0.4926, about 126 of 255.
    EXPECT_NEAR(lit, Byte(0.64f * std::sqrt(0.5f) + 0.04f), 2);
    // The shadow scales the whole sum, the constant 0.04 included: 0.4926 * 0.35 = 0.172, about
    // 44.
    EXPECT_NEAR(shaded, Byte((0.64f * std::sqrt(0.5f) + 0.04f) * 0.35f), 3);
    EXPECT_NEAR(beside, lit, 2);
}

TEST_F(ShadowTest, EachSourceQueuesACasterForItsOwnCamera) {
    makeSun("Sun");
    makeSun("Moon");
    makeCaster();
    // The first seam gives the shadow cameras their fitted frustums; the next update queues.
    Frame();
    world_.Update(0.016f);
    unsigned shadowObjects = 0;
    for (const Talvek::RenderObject& object : queue_->FillObjects()) {
        // Whatever is queued for a camera other than the main one counts as a shadow object: one
        // caster times two sources gives 2.
        shadowObjects += object.cameraId != Talvek::CameraSystem::MainCamera().CameraId() ? 1 : 0;
    }
    EXPECT_EQ(shadowObjects, 2u);
}

TEST_F(ShadowTest, WithNoCasterInViewTheCameraKeepsItsLastFit) {
    makeSun();
    Talvek::TransformHandle caster = makeCaster().Get<Talvek::TransformHandle>();
    // The loads end first, so the frames below run with the caster's model in place.
    WaitForLoads();
    Frame();
    Frame();
    const auto fitted = shadowCamera();
    // Without this check, a camera that was never fitted would pass the comparisons below
    // unchanged.
    ASSERT_FALSE(same(fitted.first, Matrix::Identity));   // fitted: looking along the slanted light
    caster.Position(Vector3(60, 1, 0));   // far beside the main camera's view
    Frame();
    Frame();
    EXPECT_TRUE(same(shadowCamera().first, fitted.first));
    EXPECT_TRUE(same(shadowCamera().second, fitted.second));
    caster.Position(Vector3(2, 1, 0));   // back in view at another place: fitted there
    Frame();
    Frame();
    // Only the view is compared: the box keeps its size when it moves, so the projection may come
    // out the same.
    EXPECT_FALSE(same(shadowCamera().first, fitted.first));
}

TEST_F(ShadowTest, SourcesWithoutLightAndCastersWithoutModelAreLeftOutQuietly) {
    // A source with no directional light on its entity, and with a map resolution of 0.
    Make("Lamp", {ComponentRecord(ShadowSourceSystem::Id).Set("ShadowMapResolution", 0u)});
    Make("Ghost", {ComponentRecord(Talvek::TransformSystem::Id), ComponentRecord(ShadowCasterSystem::Id)});
    Talvek::RenderTarget* output = DrawFrame();
    EXPECT_TRUE(Talvek::Test::Near(At(output, {0, 0, 0}).pixel, Lit(0, 0, 0)));
    auto* sources = static_cast<ShadowSourceSystem*>(world_.SystemByType(ShadowSourceSystem::Id));
    unsigned maps = 0;
    sources->ForEachShadow([&](Talvek::RenderTarget*, const Talvek::Camera&) { ++maps; });
    // The lamp is not visited at all, so code that walks the shadows never meets a source without
    // a light.
    EXPECT_EQ(maps, 0u);
}

}  // namespace
}  // namespace Quillmoor::Test
