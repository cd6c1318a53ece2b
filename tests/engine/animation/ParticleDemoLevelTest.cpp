// The particle check world (data/entities/Worlds/ParticleCheck.yml) run through the Game: the
// flame spawns around its torch and rises, the wisp's particles circle their pedestal's axis.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "engine/animation/ParticleSystem.h"
#include "engine/world/TransformSystem.h"
#include "tests/engine/animation/ParticleFakes.h"
#include "tests/engine/animation/ParticleGameFixture.h"

namespace Talvek {
namespace {

using Test::Finite;
using Test::LiveSlots;
using Test::ParticleWorldState;

constexpr float AFTER = 1.5f;   // seconds run before the two recorded frames

struct Seen {
    Vector3 torch;                           // the flame entity's world position
    Vector3 pedestal;                        // the wisp entity's world position
    std::vector<Vector3> flame;              // live flame particles
    std::vector<Color> flameColours;
    std::vector<unsigned> wispSlots;
    std::vector<Vector3> wisp;               // live wisp particles, by slot
    bool finite = true;
};

Vector3 worldPosition(World& world, const char* name) {
    EntityHandle entity;
    world.EntityByName(entity, name);
    TransformHandle transform;
    entity.GetTransform(transform);
    return transform.Exists() ? transform.WorldPosition() : Vector3(NAN, NAN, NAN);
}

class ParticleDemoLevelTest : public Test::ParticleGameFixture {};

TEST_F(ParticleDemoLevelTest, TheFlameRisesFromItsTorchAndTheWispCirclesItsAxis) {
    Seen seen[2];
    std::atomic<int> recorded{0};
    ParticleWorldState state("Data/Worlds/ParticleCheck.wld.bin", [&](World& world, float elapsed) {
        if (elapsed < AFTER || recorded.load() >= 2) {
            return;
        }
        Seen& out = seen[recorded.load()];
        out.torch = worldPosition(world, "Flame");
        out.pedestal = worldPosition(world, "Wisp");
        for (const char* name : {"Flame", "Wisp"}) {
            const ParticleSystem* system = ParticlesOf(world, name);
            if (system == nullptr) {
                continue;
            }
            const auto& p = system->GetParticles();
            for (unsigned i : LiveSlots(p)) {
                out.finite = out.finite && Finite(p.positions[i]) && Finite(p.velocities[i]) &&
                             Finite(p.scales[i]) && Finite(p.colors[i]);
                if (name[0] == 'F') {
                    out.flame.push_back(p.positions[i]);
                    out.flameColours.push_back(p.colors[i]);
                } else {
                    out.wispSlots.push_back(i);
                    out.wisp.push_back(p.positions[i]);
                }
            }
        }
        recorded.fetch_add(1);
    });
    ASSERT_EQ(game_.Init(&state, nullptr), GameListener::None);
    RunUntil([&recorded] { return recorded.load() >= 2; });
    game_.Shutdown();
    ASSERT_TRUE(state.Loaded());
    ASSERT_EQ(recorded.load(), 2);

    const Seen& now = seen[0];
    EXPECT_TRUE(now.finite && seen[1].finite);
    EXPECT_NEAR(now.torch.x, -2.0f, 1e-5f);   // the torch's place plus the flame's offset
    EXPECT_NEAR(now.torch.y, -0.5f, 1e-5f);
    ASSERT_GE(now.flame.size(), 5u);
    for (const Color& c : now.flameColours) {
        EXPECT_GT(c.r, c.b) << "orange to red, not " << c.r << ", " << c.g << ", " << c.b;
    }
    for (const Vector3& p : now.flame) {
        // Born within 0.15 of the flame's origin, drifting at most 0.1 per second sideways.
        EXPECT_LE(std::hypot(p.x - now.torch.x, p.z - now.torch.z), 0.15f + 0.1f) << p;
        EXPECT_GE(p.y, now.torch.y - 0.15f) << p;
        EXPECT_LE(p.y, now.torch.y + 0.15f + 1.6f * 0.9f) << p;
    }

    // Each wisp particle alive in both frames turned the same way about the vertical axis
    // through the wisp, at about its spawn radius (the tangent step spirals out slowly).
    ASSERT_GE(now.wisp.size(), 3u);
    int turned = 0;
    for (std::size_t k = 0; k < now.wisp.size(); ++k) {
        const auto& next = seen[1];
        for (std::size_t m = 0; m < next.wispSlots.size(); ++m) {
            if (next.wispSlots[m] != now.wispSlots[k]) {
                continue;
            }
            const Vector3 a = now.wisp[k] - now.pedestal;
            const Vector3 b = next.wisp[m] - now.pedestal;
            const float radius = std::hypot(a.x, a.z);
            EXPECT_GE(radius, 0.6f - 1e-4f);
            EXPECT_LE(radius, 0.9f);
            EXPECT_GE(a.y, -1e-4f);
            EXPECT_LE(a.y, 0.2f + 1e-4f);
            EXPECT_NEAR(a.y, b.y, 1e-5f) << "no motion along the axis";
            const float turn = a.x * b.z - a.z * b.x;   // (a x b).y: negative for a turn from +X toward -Z
            EXPECT_LT(turn, 0.0f) << a << " -> " << b;
            ++turned;
        }
    }
    EXPECT_GE(turned, 3);
}

}  // namespace
}  // namespace Talvek
