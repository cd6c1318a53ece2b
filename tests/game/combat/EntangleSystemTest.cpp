#include "game/combat/EntangleSystem.h"

#include <vector>

#include "engine/audio/SoundEmitterSystem.h"
#include "engine/graphics/render/ModelSystem.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/StatusEffectSystem.h"
#include "tests/game/level/LevelAudioFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;

class EntangleSystemTest : public Testing::LevelAudioFixture {
protected:
    static constexpr float DT = 0.25f;

    EntityHandle held() {
        return MakeTree({"Held",
                         {placedAt({0, 0, 0}), ComponentRecord(CombatSystem::Id).Set("CombatType", Talvek::FixedString("ENEMY")),
                          ComponentRecord(StatusEffectSystem::Id)},
                         {}});
    }
    // Roots of 1 s growth, 5 s in all and 1 s release, on the held entity when there is one.
    EntityHandle roots(const EntityHandle& on = EntityHandle(), uint8_t autoDelete = 1) {
        ComponentRecord entangle(EntangleSystem::Id);
        entangle.Set("StartTime", 1.0f).Set("Duration", 5.0f).Set("EndTime", 1.0f).Set("AutoDelete", autoDelete);
        entangle.Set("Entity", on.Exists() ? static_cast<int32_t>(on.Handle()) : -1);
        EntityHandle e = MakeTree(
            {"Roots", {placedAt({0, 0, 0}), ComponentRecord(Talvek::ComponentTypeId::Model), emitter({"Root"}, {"Sounds/Beep.wav"}), entangle}, {}});
        if (on.Exists()) {
            Get<StatusEffectHandle>(on).RootsLink(e);
        }
        return e;
    }
    void step() {
        Step(DT);
        world_->ProcessQueues();
    }
    static unsigned visible(const EntityHandle& e) {
        Talvek::ModelHandle model = e.Get<Talvek::ModelHandle>();
        return model.Visible();
    }
};

TEST_F(EntangleSystemTest, GrowsHoldsAndReleasesOnItsTimingsPlayingRootOnce) {
    EntityHandle e = roots();
    EntangleHandle r = Get<EntangleHandle>(e);
    Talvek::SoundEmitterHandle sound = Get<Talvek::SoundEmitterHandle>(e);
    std::vector<int32_t> seen;
    while (world_->IsLive(e.Handle()) && seen.size() < 40) {
        seen.push_back(r.State());
        step();
        if (seen.size() == 1) {
            EXPECT_TRUE(sound.IsPlaying("Root"));
            sound.StopAll();
        }
    }
    std::vector<int32_t> expected(4, EntangleSystem::Growing);
    expected.insert(expected.end(), 12, EntangleSystem::Holding);
    expected.insert(expected.end(), 4, EntangleSystem::Releasing);
    EXPECT_EQ(seen, expected);   // 1 s, 3 s and 1 s in frames of 0.25 s, then gone
    EXPECT_FALSE(sound.IsPlaying("Root"));
}

TEST_F(EntangleSystemTest, TheHeldDyingOrGoingOrAReleaseEndsTheHoldEarly) {
    // Death during the growth: released in the next update, which already counts down.
    EntityHandle dying = held();
    EntangleHandle r = Get<EntangleHandle>(roots(dying));
    step();
    Get<CombatHandle>(dying).Health(0.0f);
    step();
    EXPECT_EQ(r.State(), EntangleSystem::Releasing);
    EXPECT_FLOAT_EQ(r.EndTime(), 0.75f);

    // Release while holding: at once, with all of the release still to run, and the status
    // effect forgets its roots.
    freshWorld();
    EntityHandle rooted = held();
    EntityHandle e = roots(rooted);
    EntangleHandle hold = Get<EntangleHandle>(e);
    for (int n = 0; n < 6; ++n) {
        step();
    }
    ASSERT_EQ(hold.State(), EntangleSystem::Holding);
    Get<StatusEffectHandle>(rooted).RequestPull(Talvek::Vector3(4, 0, 0));   // the slash's pull releases
    EXPECT_EQ(hold.State(), EntangleSystem::Releasing);
    EXPECT_FLOAT_EQ(hold.EndTime(), 1.0f);
    EXPECT_FALSE(Get<StatusEffectHandle>(rooted).RootsLink().Exists());

    // The held entity removed: released as on its death.
    freshWorld();
    EntityHandle doomed = held();
    EntangleHandle orphan = Get<EntangleHandle>(roots(doomed));
    world_->DestroyEntity(doomed);
    world_->ProcessQueues();
    step();
    EXPECT_EQ(orphan.State(), EntangleSystem::Releasing);
}

TEST_F(EntangleSystemTest, KeptRootsHideAndRestartWithoutReplayingTheSound) {
    EntityHandle e = roots(EntityHandle(), 0);
    EntangleHandle r = Get<EntangleHandle>(e);
    Talvek::SoundEmitterHandle sound = Get<Talvek::SoundEmitterHandle>(e);
    for (int n = 0; n < 20; ++n) {
        step();
    }
    sound.StopAll();
    EXPECT_TRUE(world_->IsLive(e.Handle()));
    EXPECT_EQ(visible(e), 0u);
    r.Restart();
    EXPECT_EQ(visible(e), 1u);
    EXPECT_EQ(r.State(), EntangleSystem::Growing);
    EXPECT_FLOAT_EQ(r.Duration(), 5.0f);
    for (int n = 0; n < 4; ++n) {
        step();
        EXPECT_FALSE(sound.IsPlaying("Root"));
    }
    EXPECT_EQ(r.State(), EntangleSystem::Holding);
    EXPECT_FLOAT_EQ(r.HoldTime(), 3.0f);
}

}  // namespace
}  // namespace Quillmoor
