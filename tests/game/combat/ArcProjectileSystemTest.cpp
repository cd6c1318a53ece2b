#include "game/combat/ArcProjectileSystem.h"

#include <string>

#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "engine/foundation/math/Vector2.h"
#include "tests/game/combat/CombatFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

class ArcProjectileSystemTest : public CombatFixture {
protected:
    ArcProjectileSystem& arcs() { return *static_cast<ArcProjectileSystem*>(world_->SystemByType(ArcProjectileSystem::Id)); }

    static Record arc(const Vector3& target, float speed = 5.0f, const std::string& type = "PoisonBomb",
                      const std::string& sides = "player|Neutral") {
        return Record(ArcProjectileSystem::Id)
            .Set("TargetPoint", target)
            .Set("Speed", speed)
            .Set("Type", Talvek::FixedString(type))
            .Set("CombatType", Talvek::FixedString(sides));
    }
    static Record particles(bool enabled) {
        return Record(Talvek::ComponentTypeId::ParticleSystem)
            .Set("ParticleCount", uint32_t{64})
            .Set("Enabled", uint32_t{enabled ? 1u : 0u})
            .Set("SpawnLifeTime", Talvek::Vector2(1, 1));
    }

    // A projectile at the start, with the first `children` of a trail and two sprays.
    Talvek::EntityHandle launch(const Vector3& start, const Record& arcRecord, unsigned children = 0) {
        Talvek::Test::ConceptDesc desc{"Bomb", "Bomb", {}, {}};
        for (const Record& r : {transformAt(start), arcRecord}) {
            desc.components.push_back({r.Type(), r.Bytes()});
        }
        const char* names[] = {"Trail", "Small", "Large"};
        for (unsigned n = 0; n < children; ++n) {
            Talvek::Test::ConceptDesc child{names[n], names[n], {}, {}};
            for (const Record& r : {transformAt({0, 0, 0}), particles(n == 0)}) {
                child.components.push_back({r.Type(), r.Bytes()});
            }
            desc.children.push_back(child);
        }
        blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(desc));
        Talvek::EntityHandle out;
        world_->CreateEntityImmediate(out, blocks_.back()->Root(), Talvek::EntityHandle::None);
        return out;
    }
    unsigned index(const Talvek::EntityHandle& e) { return *e.ComponentHandle(ArcProjectileSystem::Id); }

    static unsigned live(const Talvek::EntityHandle& e) {
        const Talvek::ParticleSystem* p = handleOf<Talvek::ParticleSystemHandle>(e).GraphicsParticleSystem();
        unsigned count = 0;
        for (uint32_t i = p->GetParticles().firstLive; i != Talvek::ParticleSystem::None; i = p->GetParticles().nextLive[i]) {
            ++count;
        }
        return count;
    }
};

TEST_F(ArcProjectileSystemTest, PlansTheLobFromItsStart) {
    struct Case {
        Vector3 target;
        float flightTime, launchSpeed, yaw;
    };
    const Case cases[] = {
        {{10, 0, 0}, 2.0f, 0.5f, 0.0f},
        {{10, -4, 0}, 2.0f, -1.5f, 0.0f},   // (0.5 * 0.5 * 4 - 4) / 2
        {{0, 0, 10}, 2.0f, 0.5f, 90.0f},
    };
    for (const Case& c : cases) {
        const auto bomb = launch({0, 0, 0}, arc(c.target));
        const unsigned i = index(bomb);
        EXPECT_FLOAT_EQ(arcs().FlightTime(i), c.flightTime);
        EXPECT_FLOAT_EQ(arcs().Velocity(i).y, c.launchSpeed);
        EXPECT_NEAR(Vector3(arcs().Velocity(i).x, 0, arcs().Velocity(i).z).Length(), 5.0f, 1e-5f);
        EXPECT_NEAR(of<Talvek::TransformHandle>(bomb).Rotation().y, c.yaw, 1e-4f);
    }
}

TEST_F(ArcProjectileSystemTest, SideNamesAndKindsAreLookedUp) {
    const std::pair<const char*, uint32_t> sides[] = {
        {"player|Neutral", 5}, {"PLAYER", 1}, {"enemy|nobody", 2}, {"none", 0}, {"", 0}};
    for (const auto& [names, mask] : sides) {
        EXPECT_EQ(ArcProjectileSystem::FactionMaskOf(names), mask) << names;
    }
    EXPECT_EQ(ArcProjectileSystem::KindOf("GuardianBoulder"), ArcProjectileSystem::GuardianBoulder);
    EXPECT_EQ(ArcProjectileSystem::KindOf("guardianboulder"), ArcProjectileSystem::PoisonBomb);
    EXPECT_EQ(ArcProjectileSystem::KindOf("Pebble"), ArcProjectileSystem::PoisonBomb);
}

// Frames of 0.25 s: the apex at 1 s, the landing on the eighth frame with its hit on the
// target point, the burst, then one second of linger.
TEST_F(ArcProjectileSystemTest, FliesLandsOnTheTargetPointAndLingers) {
    auto atTarget = combatant("AtTarget", {10, 0, 0}, combat("PLAYER", 50.0f, 0.1f));
    auto enemy = combatant("Enemy", {10, 0, 0}, combat("ENEMY", 50.0f, 0.1f));
    const auto bomb = launch({0, 0, 0}, arc({10, 0, 0}), 3);
    const unsigned i = index(bomb);
    for (int frame = 1; frame <= 7; ++frame) {
        step(0.25f);
        if (frame == 4) {
            EXPECT_VEC3(of<Talvek::TransformHandle>(bomb).Position(), Vector3(5, 0.25f, 0));
            EXPECT_NEAR(of<Talvek::TransformHandle>(bomb).Rotation().z, 360.0f, 1e-3f);
        }
    }
    EXPECT_FALSE(arcs().Landed(i));
    EXPECT_FLOAT_EQ(of(atTarget).Health(), 50.0f);
    step(0.25f);
    EXPECT_TRUE(arcs().Landed(i));
    EXPECT_FLOAT_EQ(of(atTarget).Health(), 45.0f);
    EXPECT_FLOAT_EQ(of(enemy).Health(), 50.0f);   // not a side of "player|Neutral"
    // Rotation cleared at the landing, then rolled once more.
    EXPECT_VEC3(of<Talvek::TransformHandle>(bomb).Rotation(), Vector3(0, 0, 90));

    // The burst: the trail stops, the sprays fire 20 and 50 at the landing.
    EXPECT_FALSE(handleOf<Talvek::ParticleSystemHandle>(bomb.Child(0)).GraphicsParticleSystem()->Enabled());
    EXPECT_EQ(live(bomb.Child(1)), ArcProjectileSystem::BURST_SMALL);
    EXPECT_EQ(live(bomb.Child(2)), ArcProjectileSystem::BURST_LARGE);

    for (int frame = 1; frame <= 3; ++frame) {
        step(0.25f);
        EXPECT_TRUE(world_->IsLive(bomb.Handle())) << frame;
    }
    step(0.25f);
    EXPECT_FALSE(world_->IsLive(bomb.Handle()));
    EXPECT_FLOAT_EQ(of(atTarget).Health(), 45.0f);   // one landing, one hit
}

TEST_F(ArcProjectileSystemTest, ABoulderBurstsNothingAndNoFlightLandsAtOnce) {
    const auto boulder = launch({3, 0, 3}, arc({3, 1, 3}, 5.0f, "GuardianBoulder"), 3);
    const auto stopped = launch({0, 0, 0}, arc({4, 0, 0}, 0.0f), 1);   // a bomb with its trail only
    step(1.0f / 60.0f);
    EXPECT_TRUE(arcs().Landed(index(boulder)));
    EXPECT_TRUE(arcs().Landed(index(stopped)));
    EXPECT_VEC3(of<Talvek::TransformHandle>(boulder).Position(), Vector3(3, 0, 3));
    EXPECT_EQ(live(boulder.Child(1)) + live(boulder.Child(2)), 0u);
    EXPECT_TRUE(handleOf<Talvek::ParticleSystemHandle>(boulder.Child(0)).GraphicsParticleSystem()->Enabled());
    EXPECT_FALSE(handleOf<Talvek::ParticleSystemHandle>(stopped.Child(0)).GraphicsParticleSystem()->Enabled());
}

}  // namespace
}  // namespace Quillmoor::Testing
