// The player's extras in the demo level through the game: standing at the fountain refills
// her health and mana; an orb spawned beside her pops out, flies to her and gives her mana;
// her staff glows for a swing and returns to its idle glow; blows on the bonus crystal raise
// her maximum health before it shatters and its stand goes; the spirit cursor stands in for
// the system's pointer, which stays hidden while the level runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/resources/Material.h"
#include "engine/world/ConceptModifier.h"
#include "engine/world/TransformSystem.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatNames.h"
#include "game/combat/CombatSystem.h"
#include "game/player/BonusStatsSystem.h"
#include "game/player/LaylaSystem.h"
#include "game/player/PlayerStates.h"
#include "game/player/SpiritCursorSystem.h"
#include "game/ui/UIBarFamilyControllerSystem.h"
#include "game/ui/UICursorSystem.h"
#include "tests/game/framework/LevelFixture.h"
#include "tests/support/DesktopView.h"

namespace Quillmoor {
namespace {

using Talvek::Vector3;

// Tests act on the running level through atSeam and read it again after frames or frameUntil. An
// ASSERT inside one of the lambdas leaves that lambda alone; the test body goes on after it.
class PlayerExtrasScenarioTest : public Test::LevelFixture {
protected:
    // Looked up by name on each call, so that no test keeps a handle from one frame to the next.
    // Callers that can't count on her being there check Exists() first.
    static LaylaHandle layla() {
        LaylaHandle handle = entity("Player").Get<LaylaHandle>();
        return handle;
    }
    // Runs exactly n frames, and none for zero or less. It suits effects due within a few frames;
    // those that take seconds wait with frameUntil instead.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            frame();
        }
    }
};

TEST_F(PlayerExtrasScenarioTest, TheFountainRefillsHerHealthAndMana) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    focus();
    atSeam([] {
        Talvek::TransformHandle fountain = entity("Fountain").Get<Talvek::TransformHandle>();
        ASSERT_TRUE(fountain.Exists() && layla().Exists());
        // She is moved before her values are lowered, all in one seam, so no frame runs with her
        // low and still away from the fountain.
        PlayerStates::PlaceAt(layla().Record(), fountain.WorldPosition() + Vector3(0.5f, 0, 0));
        layla().Health(40.0f);
        layla().Mana(20.0f);
    });
    // Both must have risen by more than 5 in the same frame: 40 to above 45 and 20 to above 25.
    // One value rising alone runs out the eight seconds and fails.
    EXPECT_TRUE(frameUntil([] { return layla().Health() > 45.0f && layla().Mana() > 25.0f; }, std::chrono::seconds(8)))
        << "health and mana rise at the fountain";
    atSeam([] {
        EXPECT_GT(layla().Record().healthGlowTime, 0.0f);
        EXPECT_GT(layla().Record().manaGlowTime, 0.0f);
    });
}

TEST_F(PlayerExtrasScenarioTest, AnOrbSpawnedBesideHerFliesToHerAndGivesItsMana) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    focus();
    float before = 0.0f;
    atSeam([&] {
        // The cap leaves room for the orb's gain: from 80 mana she is set to 50 and the wait below
        // is for 59.99, while from 30 she stays at 30 and it is for 39.99.
        before = std::min(layla().Mana(), 50.0f);
        layla().Mana(before);
        Talvek::TransformHandle player = entity("Player").Get<Talvek::TransformHandle>();
        Talvek::ConceptData* orb = world()->CreateConceptInstance("Orb");
        ASSERT_NE(orb, nullptr);
        const Vector3 at = player.WorldPosition() + Vector3(3, 0, 0);
        // The position goes into the concept before the entity is made from it, so the orb starts
        // three units from her. The attribute is passed by address, so the vector has to be alive
        // during the call.
        Talvek::ConceptModifier(orb).SetAttribute(Talvek::ComponentTypeId::Transform, "Position", &at);
        world()->CreateEntity(orb, Talvek::EntityHandle::None);
    });
    EXPECT_TRUE(frameUntil([&] { return layla().Mana() >= before + 9.99f; }, std::chrono::seconds(8)))
        << "the orb reached her";
    // Either sign of its going will do: the name is no longer found, or it still is but its entity
    // is not live. IsLive is asked only after Exists has held.
    EXPECT_TRUE(frameUntil([] { return !entity("Orb").Exists() || !world()->IsLive(entity("Orb").Handle()); },
                           std::chrono::seconds(8)))
        << "and went once its chime had lingered";
}

TEST_F(PlayerExtrasScenarioTest, HerStaffGlowsForASwingThenGoesBackToItsIdleGlow) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    atSeam([] {
        ASSERT_TRUE(layla().Record().staff.Exists()) << "the Player holds the LaylaStaff";
        // Three glows make indices 0 and 2, read further down, valid.
        EXPECT_EQ(layla().Record().staff.Glows().size(), 3u);
        Talvek::ParticleSystemHandle sparks = entity("LaylaStaff").Child(0).Get<Talvek::ParticleSystemHandle>();
        ASSERT_TRUE(sparks.Exists() && sparks.GraphicsParticleSystem() != nullptr);
        const Talvek::ParticleSystem& system = *sparks.GraphicsParticleSystem();
        // Live particles are the slots that are not free: a capacity of 10 with 7 free slots gives
        // 3. It is counted afresh on each call.
        const auto live = [&] { return system.Capacity() - system.GetParticles().freeSlots.size(); };
        // All three counts are taken in one seam. With a frame between them, a spark could die or
        // another be thrown, and the exact comparison would no longer hold.
        const size_t before = live();
        layla().GlowStaff(2);
        EXPECT_EQ(live(), before + 1) << "a change of glow throws one spark";
        layla().GlowStaff(2);
        EXPECT_EQ(live(), before + 1) << "the glow already lit throws none";
    });
    // The swing's glow is awaited first; otherwise the wait for glow 0 could pass before the staff
    // had left its idle glow, and would prove no return.
    EXPECT_TRUE(frameUntil([] { return layla().Record().staff.Glows()[2].value > 0.99f; }, std::chrono::seconds(4)));
    EXPECT_TRUE(frameUntil([] { return layla().Record().staff.Glows()[0].value > 0.99f; }, std::chrono::seconds(10)))
        << "back to the idle glow once the three seconds have run out";
}

TEST_F(PlayerExtrasScenarioTest, BlowsOnTheBonusCrystalRaiseHerMaximumHealthUntilItShattersAndItsStandGoes) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    float before = 0.0f;
    // A blow as the player's attacks deliver it: a disc over the crystal, for its side.
    const auto blow = [] {
        Talvek::TransformHandle crystal = entity("BonusCrystal").Get<Talvek::TransformHandle>();
        ASSERT_TRUE(crystal.Exists());
        CombatSystem* combat = static_cast<CombatSystem*>(world()->SystemByType(CombatSystem::Id));
        ASSERT_NE(combat, nullptr);
        CircularAttackEvent disc;
        disc.factionMask = CombatFaction::NEUTRAL;
        disc.radius = 0.3f;
        disc.damage = 110.0f;
        // The disc lies flat on the ground plane, so the crystal's x and z become its centre and
        // the height is dropped.
        disc.centre = Talvek::Vector2(crystal.WorldPosition().x, crystal.WorldPosition().z);
        disc.Fire(*combat);
    };
    atSeam([&] {
        // Read before the first blow, as every later check measures the gain from here.
        before = layla().MaxHealth();
        blow();
    });
    // The outcome is read two frames after the blow, not in the seam that fires it.
    frames(2);
    atSeam([&] {
        EXPECT_FLOAT_EQ(layla().MaxHealth(), before) << "the first blow only starts the clock";
        blow();
    });
    frames(2);
    atSeam([&] {
        EXPECT_FLOAT_EQ(layla().MaxHealth(), before + 20.0f) << "220 damage in all: 20 more health";
        // Her current health is expected to stand at the raised maximum too, not to be left at the
        // old one.
        EXPECT_FLOAT_EQ(layla().Health(), layla().MaxHealth());
        UIBarFamilyControllerHandle bar = entity("UIBarFamilyEntity").Get<UIBarFamilyControllerHandle>();
        ASSERT_TRUE(bar.Exists());
        // A maximum of 120, for example, asks for a scale of 1.2.
        EXPECT_FLOAT_EQ(bar.HealthScale(), layla().MaxHealth() / 100.0f) << "the bar grows over her base 100";
    });
    // Twelve seconds cover the 7 and the 3 with two to spare. Both entities must be gone in the
    // same frame.
    EXPECT_TRUE(frameUntil([] { return !entity("CrystalStand").Exists() && !entity("BonusCrystal").Exists(); }, std::chrono::seconds(12)))
        << "shattered after 7 s, its stand gone 3 s later";
    // The gain outlasts its source: removing the crystal and its stand takes nothing back.
    atSeam([&] { EXPECT_FLOAT_EQ(layla().MaxHealth(), before + 20.0f); });
}

TEST_F(PlayerExtrasScenarioTest, TheSpiritStandsInForTheSystemsPointerWhichStaysHiddenWhileTheLevelRuns) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    frames(30);
    EXPECT_FALSE(Talvek::Test::CursorShown());
    atSeam([] {
        const auto* spirits = static_cast<const SpiritCursorSystem*>(world()->SystemByType(SpiritCursorSystem::Id));
        ASSERT_NE(spirits, nullptr);
        // The component's index comes as a pointer, checked for null before it is used to ask for
        // the state.
        const unsigned* spirit = entity("SpiritCursor").ComponentHandle(SpiritCursorSystem::Id);
        ASSERT_NE(spirit, nullptr);
        EXPECT_EQ(spirits->State(*spirit), SpiritCursorSystem::FollowMouse);
        // Valid() says no more than that the material was requested; whether it has arrived is
        // Loaded(), which the next test waits for.
        EXPECT_TRUE(spirits->SmokeMaterial().Valid()) << "the smoke material is asked for";
        UICursorHandle cursor = entity("UICursor").Get<UICursorHandle>();
        ASSERT_TRUE(cursor.Exists());
        EXPECT_FALSE(cursor.Visible()) << "the flat cursor hides while the spirit follows the mouse";
        Talvek::TransformHandle at = entity("SpiritCursor").Get<Talvek::TransformHandle>();
        Talvek::TransformHandle player = entity("Player").Get<Talvek::TransformHandle>();
        // Height alone is compared, since x and z depend on where the mouse happens to be.
        EXPECT_NEAR(at.WorldPosition().y, player.WorldPosition().y, 1e-3f) << "at her height";
    });
}

TEST_F(PlayerExtrasScenarioTest, TheSmokeSamplesTheMainCamerasSecondTargetOfGroupZeroOnlyWhenItHasOne) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    // Gives the texture source bound to the smoke, null if there is none, or the marker address 1
    // while the material is still loading. The marker keeps "not loaded" apart from "loaded with
    // nothing bound"; it may be compared but not dereferenced.
    const auto smokeSource = [] {
        const auto* spirits = static_cast<const SpiritCursorSystem*>(world()->SystemByType(SpiritCursorSystem::Id));
        Talvek::Material* smoke = spirits->SmokeMaterial().Loaded() ? spirits->SmokeMaterial().Get() : nullptr;
        return smoke != nullptr ? smoke->PassByIndex(0).SamplerByIndex(SpiritCursorSystem::SmokeSampler).Source()
                                : reinterpret_cast<void*>(1);   // not loaded yet
    };
    ASSERT_TRUE(frameUntil([&] { return smokeSource() != reinterpret_cast<void*>(1); })) << "the smoke material loads";
    frames(3);
    // The demo's lit camera: its G-buffer depth (group 0, target 1) is the smoke's.
    Talvek::RenderTarget* litDepth = nullptr;
    atSeam([&] {
        // The target's index comes first and the group second. The pointer is borrowed from the
        // camera and kept for the comparisons below.
        litDepth = Talvek::CameraSystem::MainCamera().GraphicsCamera()->RenderTarget(1, 0);
        ASSERT_NE(litDepth, nullptr);
        EXPECT_EQ(smokeSource(), litDepth) << "the demo's lit camera: its depth bound";
    });

    // The camera's own targets, made here and put in its column for the spirit to find (the
    // camera keeps drawing where it did).
    Talvek::GraphicsSystem* graphics = Talvek::Game::Instance().GraphicsSystem();
    Talvek::RenderTarget* targets[2] = {nullptr, nullptr};
    std::vector<std::vector<Talvek::RenderTarget*>> kept;
    atSeam([&] {
        for (Talvek::RenderTarget*& target : targets) {
            graphics->CreateRenderTarget(target);
            ASSERT_TRUE(target->Init(Talvek::Vector2(float(WIDTH), float(HEIGHT)), Talvek::CameraSystem::R32Float, true, true));
        }
        Talvek::CameraHandle camera = Talvek::CameraSystem::MainCamera();
        ASSERT_TRUE(camera.Exists());
        // The camera's own groups are saved before they are replaced. The outer braces list groups
        // and the inner ones the targets of a group, so this is one group with one target.
        kept = camera.RenderTargets();
        camera.RenderTargets({{targets[0]}});
    });
    frames(3);
    atSeam([&] {
        // With no second target to bind, the smoke keeps the source it had; it does not fall back
        // to null.
        EXPECT_EQ(smokeSource(), litDepth) << "one target in group 0: nothing new bound";
        Talvek::CameraSystem::MainCamera().RenderTargets({{targets[0], targets[1]}});
    });
    frames(3);
    atSeam([&] {
        EXPECT_EQ(smokeSource(), targets[1]) << "bound at the seam to the group's second target";
        // The order matters: the camera gets its old targets back and the smoke lets go of its
        // source before the two targets are destroyed. Otherwise either could be left pointing at
        // a destroyed target.
        Talvek::CameraSystem::MainCamera().RenderTargets(kept);
        const auto* spirits = static_cast<const SpiritCursorSystem*>(world()->SystemByType(SpiritCursorSystem::Id));
        SpiritCursorSystem::ReleaseSmokeTarget(spirits->SmokeMaterial().Get());
        for (Talvek::RenderTarget*& target : targets) {
            target->Deinit();
            graphics->DestroyRenderTarget(target);
        }
    });
}

}  // namespace
}  // namespace Quillmoor
