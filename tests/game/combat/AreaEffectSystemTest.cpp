#include "game/combat/AreaEffectSystem.h"

#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "engine/foundation/math/Vector2.h"
#include "tests/game/player/LaylaFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

class AreaEffectSystemTest : public LaylaFixture {
protected:
    Talvek::EntityHandle cloud(const Vector3& at, float radius, float duration, uint32_t effect = 1) {
        return make("Cloud", {transformAt(at), Record(AreaEffectSystem::Id)
                                                   .Set("AreaRadius", radius)
                                                   .Set("AreaDuration", duration)
                                                   .Set("AreaDamagePerSec", 2.0f)
                                                   .Set("AreaEffect", effect)});
    }
    AreaEffectSystem& areas() { return *static_cast<AreaEffectSystem*>(world_->SystemByType(AreaEffectSystem::Id)); }
    static unsigned index(const Talvek::EntityHandle& e) { return *e.ComponentHandle(AreaEffectSystem::Id); }
    PlayerRecord::DamageOverTime& poison() { return layla().Record().damageOverTime; }
    void run(int n) {
        for (int f = 0; f < n; ++f) {
            frame(DT);
            world_->ProcessQueues();
        }
    }
};

TEST_F(AreaEffectSystemTest, PoisonsOnlyAPlayerWithinItsRadiusWithItsOwnTimeLeft) {
    struct Case {
        float distance;
        uint32_t effect;
        bool poisoned;
    };
    const Case cases[] = {{2.0f, 1, true}, {2.05f, 1, false}, {1.0f, 0, false}, {1.0f, 2, false}};
    makePlayer({4, 0, 4});
    for (const Case& c : cases) {
        poison() = PlayerRecord::DamageOverTime{};
        auto area = cloud({4 + c.distance, 0, 4}, 2.0f, 3.0f, c.effect);
        run(1);
        EXPECT_EQ((poison().flags & AreaEffectSystem::POISONED_BIT) != 0, c.poisoned) << c.distance << " " << c.effect;
        if (c.poisoned) {
            EXPECT_FLOAT_EQ(poison().rate, 2.0f);
            // Set to the cloud's time left, then the player's own frame counted it down once.
            EXPECT_NEAR(poison().timeLeft, areas().TimeLeft(index(area)) - DT, 1e-5f);
        }
        world_->DestroyEntity(area);
        world_->ProcessQueues();
    }
}

TEST_F(AreaEffectSystemTest, StepsOutPoisonedUntilTheCloudWouldHaveEnded) {
    makePlayer({4, 0, 4});
    auto area = cloud({4, 0, 4}, 1.0f, 3.0f);
    run(1);
    const float health = combat().Health();
    handleOf<Talvek::TransformHandle>(area).Position(Vector3(12, 0, 12));   // the player is out of it now
    run(60);
    EXPECT_NEAR(poison().timeLeft, 2.0f, 2 * DT);
    EXPECT_NEAR(combat().Health(), health - 2.0f, 0.1f);   // 1 s at 2 a second
    run(130);
    EXPECT_EQ(poison().flags & AreaEffectSystem::POISONED_BIT, 0u);
}

TEST_F(AreaEffectSystemTest, FadesOutWithItsParticlesOrGoesAtOnceWithoutThem) {
    auto misty = cloud({0, 0, 0}, 1.0f, 0.5f);
    make("Mist",
         {transformAt({0, 0, 0}),
          Record(Talvek::ComponentTypeId::ParticleSystem).Set("ParticleCount", uint32_t{8}).Set("SpawnLifeTime", Talvek::Vector2(0.25f, 1.0f))},
         misty.Handle());
    auto bare = cloud({0, 0, 0}, 1.0f, 0.5f);
    run(30);   // 0.5 s: the time is up
    EXPECT_FALSE(world_->IsLive(bare.Handle()));
    ASSERT_TRUE(world_->IsLive(misty.Handle()));
    EXPECT_FALSE(handleOf<Talvek::ParticleSystemHandle>(misty.Child(0)).GraphicsParticleSystem()->Enabled());
    EXPECT_FLOAT_EQ(areas().Fade(index(misty)), 1.0f);   // the longer of the two lifetimes
    run(59);
    EXPECT_TRUE(world_->IsLive(misty.Handle()));
    run(2);
    EXPECT_FALSE(world_->IsLive(misty.Handle()));
}

}  // namespace
}  // namespace Quillmoor::Testing
