// The particle effects of the demo level end to end through the game: the flame on the
// Keeper's torch spawns around the torch's tip and rises, the wisp's particles circle their
// pedestal's axis, and no particle holds a NaN. The world is read at the frame handshake,
// while the update thread waits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/game/framework/ParticleLevelFixture.h"

namespace Quillmoor {
namespace {

using Talvek::Vector3;
using Test::Seen;

class ParticleDemoLevelTest : public Test::ParticleLevelFixture {};

TEST_F(ParticleDemoLevelTest, TheFlameRisesFromTheTorchAndTheWispCirclesItsPedestal) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    runFor(1.5f);
    Seen flame, wisp[2];
    atSeam([&] {
        flame = see("Flame");
        wisp[0] = see("Wisp");
    });
    atSeam([&] { wisp[1] = see("Wisp"); });

    EXPECT_TRUE(flame.finite && wisp[0].finite && wisp[1].finite);
    ASSERT_GE(flame.positions.size(), 5u);
    std::size_t youngest = 0;
    for (std::size_t k = 0; k < flame.positions.size(); ++k) {
        const Vector3 offset = flame.positions[k] - flame.origin;
        // Born within 0.15 of the flame's origin on the torch's tip, rising at most 1.6 units
        // a second, drifting little sideways. The tip sways with the Keeper (up to about a
        // unit a second as it rises from its bow), so an older particle may lie below where
        // the tip is now: on a loaded machine few long frames stretch the ages.
        EXPECT_LE(std::hypot(offset.x, offset.z), 0.15f + 0.1f * flame.ages[k] + 0.5f) << offset;
        EXPECT_GE(offset.y, -0.15f - 0.5f - 1.0f * flame.ages[k]) << offset << " age " << flame.ages[k];
        EXPECT_LE(offset.y, 0.15f + 1.6f * flame.ages[k] + 0.5f) << offset;
        EXPECT_GT(flame.colours[k].r, flame.colours[k].b) << "orange to red";
        if (flame.ages[k] < flame.ages[youngest]) {
            youngest = k;
        }
    }
    // The newest particle is still next to the tip (frames may be long on a loaded machine).
    const float age = flame.ages[youngest];
    EXPECT_LE((flame.positions[youngest] - flame.origin).Length(), 0.15f + 1.7f * age + 0.1f) << "age " << age;

    // Each wisp particle alive at both looks turned the same way about the pedestal's axis,
    // at about the spawn radius (the tangent step spirals out slowly), at its spawn height.
    int turned = 0;
    for (std::size_t k = 0; k < wisp[0].slots.size(); ++k) {
        for (std::size_t m = 0; m < wisp[1].slots.size(); ++m) {
            if (wisp[1].slots[m] != wisp[0].slots[k]) {
                continue;
            }
            const Vector3 a = wisp[0].positions[k] - wisp[0].origin;
            const Vector3 b = wisp[1].positions[m] - wisp[0].origin;
            if ((b - a).Length() < 1e-6f) {
                continue;   // no update ran between the two looks
            }
            EXPECT_GE(std::hypot(a.x, a.z), 0.6f - 1e-4f) << a;
            EXPECT_LE(std::hypot(a.x, a.z), 1.0f) << a;
            EXPECT_GE(a.y, -1e-4f);
            EXPECT_LE(a.y, 0.2f + 1e-4f);
            EXPECT_NEAR(a.y, b.y, 1e-4f) << "no motion along the axis";
            EXPECT_LT(a.x * b.z - a.z * b.x, 0.0f) << a << " -> " << b;   // from +X toward -Z
            ++turned;
        }
    }
    EXPECT_GE(turned, 2);
}

}  // namespace
}  // namespace Quillmoor
