#include <gtest/gtest.h>

#include <vector>

#include "engine/particles/Trail.h"

namespace Talvek {
namespace {

std::vector<Vector3> links(const Trail& trail) {
    std::vector<Vector3> out;
    for (auto it = trail.GetTrailIterator(); it != trail.GetTrailEndIterator(); ++it) {
        out.push_back((*it)->position);
    }
    return out;
}

void expectLinks(const Trail& trail, const std::vector<Vector3>& expected) {
    const std::vector<Vector3> actual = links(trail);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < actual.size(); ++k) {
        EXPECT_NEAR((actual[k] - expected[k]).Length(), 0.0f, 1e-5f) << "link " << k << ": " << actual[k];
    }
}

// Three links A (first), B, C (last), the tail anchored at C: the links a trail holds after
// a reset to C and two head moves dropping breadcrumbs at B and A.
void layOut(Trail& trail, const Vector3& a, const Vector3& b, const Vector3& c) {
    trail.Init(3);
    trail.ConvergenceInterval(0.1f);
    trail.ResetPosition(c);
    auto it = trail.GetTrailIterator();
    (*it)->position = a;
    (*++it)->position = b;
}

TEST(TrailTest, TheHeadLeadsAndTheTailSlidesOntoItsNeighbourThenIsRecycled) {
    const Vector3 A(0, 0, 0), B(1, 0, 0), C(3, 0, 0), H(-2, 1, 0);
    Trail trail;
    layOut(trail, A, B, C);
    trail.Position(H);
    trail.Update(0.05f);
    expectLinks(trail, {H, B, C + (B - C) * 0.5f});
    trail.Update(0.05f);   // t = 1: the last link reaches B, then moves to the front
    expectLinks(trail, {H, H, B});
    trail.Position(A);
    trail.Update(0.05f);   // anchored at B now, sliding toward the breadcrumb at H
    expectLinks(trail, {A, H, B + (H - B) * 0.5f});
}

TEST(TrailTest, OneUpdateRecyclesAtMostOnceAndAZeroIntervalRecyclesEveryUpdate) {
    const Vector3 A(0, 0, 0), B(1, 0, 0), C(3, 0, 0), H(0, 5, 0);
    Trail slow;
    layOut(slow, A, B, C);
    slow.Position(H);
    slow.Update(0.35f);   // three intervals at once
    expectLinks(slow, {H, H, B});
    slow.Update(0.05f);   // the timer restarted at 0, not at the overshoot
    expectLinks(slow, {H, H, B + (H - B) * 0.5f});

    Trail eager;
    layOut(eager, A, B, C);
    eager.ConvergenceInterval(0.0f);
    eager.Position(H);
    eager.Update(0.0f);
    expectLinks(eager, {H, H, B});
    eager.Update(0.0f);
    expectLinks(eager, {H, H, H});
}

TEST(TrailTest, AResetCollapsesEveryLinkAndAShortTrailOnlyFollowsItsHead) {
    Trail trail;
    trail.Init(4);
    trail.ResetPosition(Vector3(2, 2, 2));
    trail.Position(Vector3(9, 9, 9));
    expectLinks(trail, {Vector3(2, 2, 2), Vector3(2, 2, 2), Vector3(2, 2, 2), Vector3(2, 2, 2)});
    Trail single;
    single.Init(1);
    single.Position(Vector3(1, 2, 3));
    single.Update(1.0f);
    expectLinks(single, {Vector3(1, 2, 3)});
}

}  // namespace
}  // namespace Talvek
