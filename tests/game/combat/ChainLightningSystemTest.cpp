#include "game/combat/ChainLightningSystem.h"

#include <string>

#include "engine/particles/ParticleSystem.h"
#include "engine/audio/SoundEmitterSystem.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/StatusEffectSystem.h"
#include "tests/game/level/LevelAudioFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Vector3;

class ChainLightningSystemTest : public Testing::LevelAudioFixture {
protected:
    EntityHandle target(const Vector3& at) {
        return MakeTree({"Target",
                         {placedAt(at),
                          ComponentRecord(CombatSystem::Id)
                              .Set("CombatType", Talvek::FixedString("ENEMY"))
                              .Set("Health", 100.0f)
                              .Set("YCenter", 1.0f),
                          ComponentRecord(StatusEffectSystem::Id)},
                         {}});
    }
    // A chain from the origin at the target, with a bolt, sparks and a flash.
    EntityHandle chain(uint32_t targetId, float speed = 10.0f, bool sound = true) {
        std::vector<ComponentRecord> own{placedAt({0, 0, 0}), ComponentRecord(ChainLightningSystem::Id)
                                                                 .Set("Speed", speed)
                                                                 .Set("TargetEntityIndex", targetId)};
        if (sound) {
            own.push_back(emitter({"Zap", "Thunder1", "Thunder2", "Thunder3"},
                                  {"Sounds/Short.wav", "Sounds/Beep.wav", "Sounds/Beep.wav", "Sounds/Beep.wav"}));
        }
        ComponentRecord sparks(Talvek::ComponentTypeId::ParticleSystem);
        sparks.Set("ParticleCount", 32u).Set("SpawnLifeTime", Talvek::Vector2(1, 1)).Set("Enabled", false);
        return MakeTree({"Chain",
                         own,
                         {{"Bolt", {placedAt({0, 0, 0}), ComponentRecord(LightningSystem::Id)}, {}},
                          {"Sparks", {placedAt({0, 0, 0}), sparks}, {}},
                          {"Flash", {placedAt({0, 0, 0}), ComponentRecord(PointLightSystem::Id).Set("Enabled", false)}, {}}}});
    }
    ChainLightningSystem& chains() {
        return *static_cast<ChainLightningSystem*>(world_->SystemByType(ChainLightningSystem::Id));
    }
    static unsigned index(const EntityHandle& e) { return *e.ComponentHandle(ChainLightningSystem::Id); }
    void step() {
        Step();
        world_->ProcessQueues();
    }
    static unsigned live(const EntityHandle& e) {
        Talvek::ParticleSystemHandle handle = e.Get<Talvek::ParticleSystemHandle>();
        const Talvek::ParticleSystem* p = handle.GraphicsParticleSystem();
        unsigned count = 0;
        for (uint32_t i = p->GetParticles().firstLive; i != Talvek::ParticleSystem::None; i = p->GetParticles().nextLive[i]) {
            ++count;
        }
        return count;
    }
    static bool thunder(const Talvek::SoundEmitterHandle& sound) {
        Talvek::SoundEmitterHandle s = sound;
        return s.IsPlaying("Thunder1") || s.IsPlaying("Thunder2") || s.IsPlaying("Thunder3");
    }
};

TEST_F(ChainLightningSystemTest, GrowsToItsTargetStrikesSparksHoldsShrinksAndGoes) {
    const EntityHandle struck = target({5, 0, 0});
    const EntityHandle e = chain(struck.Handle());
    const unsigned i = index(e);
    Talvek::SoundEmitterHandle sound = Get<Talvek::SoundEmitterHandle>(e);
    step();
    EXPECT_TRUE(sound.IsPlaying("Zap"));
    EXPECT_FALSE(thunder(sound));
    EXPECT_EQ(chains().State(i), ChainLightningSystem::Travelling);
    LightningHandle bolt = Get<LightningHandle>(e.Child(0));
    ASSERT_EQ(bolt.ControlPoints().size(), 5u);
    EXPECT_VEC3(bolt.ControlPoints()[4], chains().Tip(i));
    EXPECT_NEAR(chains().Tip(i).Length(), 10.0f / 60.0f, 1e-4f);

    int frames = 1;
    while (chains().State(i) == ChainLightningSystem::Travelling && frames < 100) {
        step();
        ++frames;
    }
    EXPECT_EQ(frames, 31);   // 5.1 units at 10 a second, the overshoot caught on the frame it comes
    EXPECT_VEC3(chains().Tip(i), Vector3(5, 1, 0));
    EXPECT_FLOAT_EQ(Get<CombatHandle>(struck).Health(), 50.0f);
    EXPECT_TRUE(Get<StatusEffectHandle>(struck).Has(StatusEffectFlags::Lightning));
    EXPECT_TRUE(thunder(sound));
    EXPECT_VEC3(Get<Talvek::TransformHandle>(e.Child(1)).Position(), Vector3(5, 1, 0));

    // Sparks two frames into the strike, with the flash, which starts fading in that frame
    // from three times its brightness.
    step();
    EXPECT_EQ(live(e.Child(1)), 0u);
    step();
    EXPECT_EQ(live(e.Child(1)), ChainLightningSystem::SPARKS);
    EXPECT_EQ(chains().SparkDelay(i), -1);
    EXPECT_TRUE(Get<PointLightHandle>(e.Child(2)).Enabled());
    step();
    EXPECT_NEAR(Get<PointLightHandle>(e.Child(2)).Color().r, 3.0f * (0.5f - 2.0f / 60.0f) / 0.5f, 1e-3f);
    frames += 3;

    // Half a second on the target, then the back end runs into it.
    while (chains().State(i) == ChainLightningSystem::Striking && frames < 200) {
        step();
        ++frames;
    }
    EXPECT_EQ(chains().State(i), ChainLightningSystem::Shrinking);
    EXPECT_EQ(frames, 31 + 30);
    EXPECT_FLOAT_EQ(Get<CombatHandle>(struck).Health(), 50.0f);   // one strike
    while (world_->IsLive(e.Handle()) && frames < 300) {
        EXPECT_VEC3(bolt.ControlPoints()[4], Vector3(5, 1, 0));
        step();
        ++frames;
    }
    EXPECT_FALSE(world_->IsLive(e.Handle()));
    EXPECT_EQ(frames, 31 + 30 + 31);
}

TEST_F(ChainLightningSystemTest, FollowsAMovingTargetAndAFastBoltArrivesAtOnce) {
    const EntityHandle moving = target({5, 0, 0});
    const unsigned followed = index(chain(moving.Handle()));
    for (int n = 0; n < 10; ++n) {
        step();
    }
    Get<Talvek::TransformHandle>(moving).Position(Vector3(0, 0, 5));
    for (int n = 0; n < 60 && chains().State(followed) == ChainLightningSystem::Travelling; ++n) {
        step();
    }
    EXPECT_VEC3(chains().Tip(followed), Vector3(0, 1, 5));

    freshWorld();
    const EntityHandle near = target({3, 0, 0});
    const EntityHandle fast = chain(near.Handle(), 1000.0f, false);   // and no sound at all
    step();
    EXPECT_EQ(chains().State(index(fast)), ChainLightningSystem::Striking);
    EXPECT_FLOAT_EQ(Get<CombatHandle>(near).Health(), 50.0f);
}

// Without a target at wake it waits for good; a target that goes takes the chain with it.
TEST_F(ChainLightningSystemTest, NoTargetIdlesAndAGoneTargetEndsTheChain) {
    const EntityHandle idle = chain(Talvek::EntityHandle::None);
    const EntityHandle doomed = target({5, 0, 0});
    const EntityHandle orphan = chain(doomed.Handle());
    step();
    EntityHandle gone = doomed;
    world_->DestroyEntity(gone);
    world_->ProcessQueues();
    for (int n = 0; n < 10; ++n) {
        step();
    }
    EXPECT_TRUE(world_->IsLive(idle.Handle()));
    EXPECT_EQ(chains().State(index(idle)), ChainLightningSystem::Travelling);
    EXPECT_VEC3(chains().Tip(index(idle)), Vector3(0, 0, 0));
    EXPECT_FALSE(world_->IsLive(orphan.Handle()));
}

}  // namespace
}  // namespace Quillmoor
