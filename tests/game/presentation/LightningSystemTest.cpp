#include "game/presentation/LightningSystem.h"

#include <vector>

#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Random.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

class LightningSystemTest : public EntityFixture {
protected:
    void SetUp() override {
        EntityFixture::SetUp();
        Talvek::Random::Shared().Seed(7);
    }
    LightningSystem& bolts() { return *static_cast<LightningSystem*>(world_->SystemByType(LightningSystem::Id)); }
    unsigned bolt(const std::vector<Vector3>& control, uint32_t subdivision, const std::vector<float>& jitter = {},
                  const std::vector<float>& thickness = {1.0f}) {
        Record lightning(LightningSystem::Id);
        lightning.Set("Subdivision", subdivision);
        lightning.SetArray("ControlPoints", control).SetArray("JitterRadius", jitter).SetArray("Thickness", thickness);
        const Talvek::EntityHandle e = make("Bolt", {transformAt({0, 0, 0}), lightning});
        return *e.ComponentHandle(LightningSystem::Id);
    }
};

TEST_F(LightningSystemTest, ThePathSamplesTheCurveOfItsControlPoints) {
    struct Case {
        std::vector<Vector3> control;
        uint32_t subdivision;
        std::vector<Vector3> path;
    };
    const Vector3 a(0, 0, 0), b(4, 0, 0);
    const Case cases[] = {
        {{}, 10, {}},
        {{a, b}, 0, {}},
        {{a, b}, 1, {a}},
        {{a, b}, 2, {a, b}},
        {{a, b}, 5, {a, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, b}},
        {{a, {2, 4, 0}, b}, 3, {a, {2, 2, 0}, b}},   // the quadratic's middle: half way to its apex
    };
    for (const Case& c : cases) {
        const unsigned i = bolt(c.control, c.subdivision);
        const std::vector<Vector3>& path = bolts().Path(i);
        ASSERT_EQ(path.size(), c.path.size()) << c.subdivision;
        for (std::size_t p = 0; p < path.size(); ++p) {
            EXPECT_VEC3(path[p], c.path[p]);
        }
    }
}

// One radius for every inner point: each moves at most that far from its sample on the
// curve, the ends never move, and each renewal (once a frame past the interval) draws afresh.
TEST_F(LightningSystemTest, TheJitterKeepsWithinItsRadiusAndIsRenewedOnceAFrame) {
    const unsigned i = bolt({{0, 0, 0}, {10, 0, 0}}, 11, {0.5f});
    const std::vector<Vector3> first = bolts().Path(i);
    bool moved = false;
    for (std::size_t p = 0; p < first.size(); ++p) {
        const float off = (first[p] - Vector3(float(p), 0, 0)).Length();
        EXPECT_LE(off, 0.5f + 1e-5f);
        moved = moved || off > 1e-3f;
    }
    EXPECT_TRUE(moved);
    EXPECT_VEC3(first.front(), Vector3(0, 0, 0));
    EXPECT_VEC3(first.back(), Vector3(10, 0, 0));

    bolts().UpdateJitter(0.005f);   // within the 0.01 s interval: kept
    EXPECT_VEC3(bolts().Path(i)[5], first[5]);
    bolts().UpdateJitter(0.5f);     // far past it: renewed once
    EXPECT_GT((bolts().Path(i)[5] - first[5]).Length(), 1e-5f);
}

// Seen from a camera looking down -z: a bolt along x becomes one quad a segment whose sides
// are half the thickness up and down, sharing their edges at inner points.
TEST_F(LightningSystemTest, TheRibbonFacesTheCameraOneQuadASegment) {
    const unsigned i = bolt({{0, 0, 0}, {2, 0, 0}}, 3, {}, {1.0f, 3.0f});
    std::vector<Talvek::PositionUVColorVertex> out;
    bolts().BuildRibbon(i, Talvek::Matrix::Identity, Talvek::Matrix::Identity, out);
    ASSERT_EQ(out.size(), 8u);
    const Vector3 expected[] = {{0, 0.5f, 0}, {0, -0.5f, 0}, {1, -1, 0}, {1, 1, 0},
                                {1, 1, 0},    {1, -1, 0},    {2, -1.5f, 0}, {2, 1.5f, 0}};
    const Talvek::Vector2 uv[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (unsigned v = 0; v < 8; ++v) {
        EXPECT_VEC3(out[v].position, expected[v]);
        EXPECT_FLOAT_EQ(out[v].uv.x, uv[v % 4].x);
        EXPECT_FLOAT_EQ(out[v].uv.y, uv[v % 4].y);
    }

    // A path of 1,025 points fills the shared buffers exactly; a longer one draws as much.
    for (const uint32_t points : {1025u, 1100u}) {
        out.clear();
        bolts().BuildRibbon(bolt({{0, 0, 0}, {100, 0, 0}}, points), Talvek::Matrix::Identity, Talvek::Matrix::Identity, out);
        EXPECT_EQ(out.size(), 4u * LightningSystem::MAX_QUADS) << points;
    }
    out.clear();
    bolts().BuildRibbon(bolt({{0, 0, 0}, {2, 0, 0}}, 1), Talvek::Matrix::Identity, Talvek::Matrix::Identity, out);
    EXPECT_TRUE(out.empty());   // one point: no segment
}

}  // namespace
}  // namespace Quillmoor::Testing
