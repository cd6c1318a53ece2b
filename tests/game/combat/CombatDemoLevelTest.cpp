// The demo level's training dummies end to end, headless: a lightning strike aimed through a
// dummy's point on the level camera's screen strikes that dummy only, a cone swing sparks on
// the other and a killing swing leaves it lying, then sinking, then gone.
#include <gtest/gtest.h>

#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "engine/foundation/math/Vector4.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/world/TransformSystem.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/SpellEvents.h"
#include "game/combat/StatusEffectSystem.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

using Talvek::Vector3;

class CombatDemoLevelTest : public Test::LevelFixture {
protected:
    template <class Handle>
    static Handle of(const Talvek::EntityHandle& entity) {
        Handle handle = entity.Get<Handle>();
        return handle;
    }
    static CombatSystem& combat() { return *static_cast<CombatSystem*>(world()->SystemByType(CombatSystem::Id)); }

    // Where a world point shows on the main camera's screen (normalised device coordinates).
    static Talvek::Vector2 screenPoint(const Vector3& point) {
        const Talvek::CameraHandle camera = Talvek::CameraSystem::MainCamera();
        Talvek::Vector4 p(point, 1.0f);
        (camera.Projection() * camera.View()).Transform(p);
        p.Project();
        return Talvek::Vector2(p.x, p.y);
    }

    static unsigned liveParticles(const Talvek::EntityHandle& entity) {
        const Talvek::ParticleSystem* particles = of<Talvek::ParticleSystemHandle>(entity).GraphicsParticleSystem();
        if (particles == nullptr) {
            return 0;
        }
        const auto& pool = particles->GetParticles();
        unsigned count = 0;
        for (uint32_t i = pool.firstLive; i != Talvek::ParticleSystem::None && count <= pool.nextLive.size();
             i = pool.nextLive[i]) {
            ++count;
        }
        return count;
    }
};

TEST_F(CombatDemoLevelTest, DummiesAreStruckSwungAtAndDie) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    Talvek::EntityHandle west, east, sparks;
    atSeam([&] {
        west = entity("DummyWest");
        east = entity("DummyEast");
        ASSERT_TRUE(west.Exists() && east.Exists() && entity("Effects").Exists());
        sparks = entity("Effects").Child(0);
        EXPECT_EQ(of<CombatHandle>(west).Faction(), CombatFaction::ENEMY);
        EXPECT_FLOAT_EQ(of<CombatHandle>(west).Health(), 30.0f);
        EXPECT_TRUE(of<StatusEffectHandle>(west).Exists());
    });

    atSeam([&] {
        LightningSpellEvent strike;
        strike.factionMask = 14;
        strike.damage = 5.0f;
        strike.extraDamage = 5.0f;
        strike.attackKind = AttackKind::Flying;
        strike.radius = 0.8f;
        strike.shockTime = 3.0f;
        strike.point = screenPoint(of<Talvek::TransformHandle>(west).WorldPosition());
        strike.Fire(combat());
        EXPECT_FLOAT_EQ(of<CombatHandle>(west).Health(), 20.0f);
        EXPECT_EQ(of<CombatHandle>(west).ReactionCode(), 0);
        EXPECT_TRUE(of<StatusEffectHandle>(west).Has(StatusEffectFlags::Lightning));
        EXPECT_FLOAT_EQ(of<CombatHandle>(east).Health(), 30.0f);
    });

    ConicAttackEvent swing;
    swing.factionMask = 14;
    swing.attackKind = AttackKind::Light;
    swing.apex = Talvek::Vector2(5.5f, 5.5f);
    swing.direction = Vector3(0, 0, 1);
    atSeam([&] {
        swing.Fire(combat());
        EXPECT_FLOAT_EQ(of<CombatHandle>(east).Health(), 20.0f);
        EXPECT_FLOAT_EQ(of<CombatHandle>(west).Health(), 20.0f);   // outside the cone
        const Vector3 spark = of<Talvek::TransformHandle>(sparks).WorldPosition();
        // On the post's surface: one radius from its centre.
        EXPECT_NEAR((spark - Vector3(5.5f, 1.0f, 7.5f)).Length(), 0.5f, 1e-3f);
        EXPECT_GT(liveParticles(sparks.Child(0)), 0u);
        EXPECT_GT(liveParticles(sparks.Child(1)), 0u);

        swing.damage = 100.0f;
        swing.Fire(combat());
        EXPECT_LE(of<CombatHandle>(east).Health(), 0.0f);
        of<CombatHandle>(east).ReactionCode(0);   // as its behaviour tree would take the reaction
    });

    // It lies still, sinks during its last 1.2 s and goes.
    float lowest = 0.0f;
    bool sankBeforeItsTime = false;
    const bool gone = frameUntil(
        [&] {
            if (!world()->IsLive(east.Handle())) {
                return true;
            }
            const CombatHandle dying = of<CombatHandle>(east);
            const float y = of<Talvek::TransformHandle>(east).WorldPosition().y;
            sankBeforeItsTime = sankBeforeItsTime || (dying.DeathTimer() > dying.SinkTime() + 0.1f && y < 0.0f);
            lowest = std::min(lowest, y);
            return false;
        },
        std::chrono::seconds(8));
    EXPECT_TRUE(gone);
    EXPECT_FALSE(sankBeforeItsTime);
    EXPECT_NEAR(lowest, -0.24f, 0.03f);
}

}  // namespace
}  // namespace Quillmoor
