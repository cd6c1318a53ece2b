// The game's component-type table as concept and world files store it: every id from 18 to
// 130 with its name, held against the enumeration, the name list, the name table and what the
// factory answers once the game's table is registered.
#include <gtest/gtest.h>

#include <string>

#include "engine/world/GameFactory.h"
#include "game/framework/GameComponentTypes.h"

namespace Talvek {
namespace {

// One component type as three independent statements of the same fact. The test compares them with
// each other and with the game's tables, so a change made in one place alone shows up as a
// mismatch.
struct Row {
    // The value the code compiles with today. The table's braces take it without a cast, which
    // works only while the enumerators convert implicitly to unsigned; a scoped enum would not
    // compile here.
    unsigned enumerated;
    // The number written out by hand, as stored files hold it. It must not be derived from the
    // enumeration, or the two would move together and a shifted id would go unnoticed.
    unsigned id;
    // Serves both as the expected text and as the key for the lookups by name; it also labels most
    // failure messages, so a broken row can be found without counting.
    const char* name;
};

// Walks one hand-written table and checks each row in both directions, id to name and name to id,
// first against the game's own arrays and then against the factory. The factory checks depend on
// the registration made before the loop. Most checks are EXPECTs, so one run reports every row
// that a renumbering has moved; the ASSERTs guard what later lines rely on.
TEST(GameComponentTypesTest, EveryIdKeepsItsNumberAndName) {
    // Keep one row per id. A new component type is added with the next free number; the numbers
    // already here stay, because files refer to them. The loop judges each row by itself, so the
    // order of rows is for the reader, while the total is compared separately.
    const Row rows[] = {
        {Quillmoor::ComponentTypeId::Test, 18, "Test"},
        {Quillmoor::ComponentTypeId::Layla, 19, "Layla"},
        {Quillmoor::ComponentTypeId::BehaviorTree, 20, "BehaviorTree"},
        {Quillmoor::ComponentTypeId::Enemy, 21, "Enemy"},
        {Quillmoor::ComponentTypeId::Entangle, 22, "Entangle"},
        {Quillmoor::ComponentTypeId::ArcProjectile, 23, "ArcProjectile"},
        {Quillmoor::ComponentTypeId::EnemyProjectile, 24, "EnemyProjectile"},
        {Quillmoor::ComponentTypeId::StatusEffect, 25, "StatusEffect"},
        {Quillmoor::ComponentTypeId::Combat, 26, "Combat"},
        {Quillmoor::ComponentTypeId::Shield, 27, "Shield"},
        {Quillmoor::ComponentTypeId::Reflector, 28, "Reflector"},
        {Quillmoor::ComponentTypeId::Steering, 29, "Steering"},
        {Quillmoor::ComponentTypeId::RandomSpline, 30, "RandomSpline"},
        {Quillmoor::ComponentTypeId::SquirrelWrap, 31, "SquirrelWrap"},
        {Quillmoor::ComponentTypeId::Cinematic, 32, "Cinematic"},
        {Quillmoor::ComponentTypeId::Subtitles, 33, "Subtitles"},
        {Quillmoor::ComponentTypeId::Fade, 34, "Fade"},
        {Quillmoor::ComponentTypeId::CameraShake, 35, "CameraShake"},
        {Quillmoor::ComponentTypeId::KinematicBody, 36, "KinematicBody"},
        {Quillmoor::ComponentTypeId::ColliderSphere, 37, "ColliderSphere"},
        {Quillmoor::ComponentTypeId::ColliderPlane, 38, "ColliderPlane"},
        {Quillmoor::ComponentTypeId::ColliderOBB, 39, "ColliderOBB"},
        {Quillmoor::ComponentTypeId::ParentedPlane, 40, "ParentedPlane"},
        {Quillmoor::ComponentTypeId::AnimTreeRemote, 41, "AnimTreeRemote"},
        {Quillmoor::ComponentTypeId::InteractiveUIButton, 42, "InteractiveUIButton"},
        {Quillmoor::ComponentTypeId::UISlider, 43, "UISlider"},
        {Quillmoor::ComponentTypeId::FrameEvent, 44, "FrameEvent"},
        {Quillmoor::ComponentTypeId::SoundAreaEmitter, 45, "SoundAreaEmitter"},
        {Quillmoor::ComponentTypeId::Orb, 46, "Orb"},
        {Quillmoor::ComponentTypeId::Spawner, 47, "Spawner"},
        {Quillmoor::ComponentTypeId::SpawnerList, 48, "SpawnerList"},
        {Quillmoor::ComponentTypeId::AnimationTransition, 49, "AnimationTransition"},
        {Quillmoor::ComponentTypeId::SplineFollower, 50, "SplineFollower"},
        {Quillmoor::ComponentTypeId::Spline, 51, "Spline"},
        {Quillmoor::ComponentTypeId::LaylaStaff, 52, "LaylaStaff"},
        {Quillmoor::ComponentTypeId::RegenFountain, 53, "RegenFountain"},
        {Quillmoor::ComponentTypeId::SpiritCursor, 54, "SpiritCursor"},
        {Quillmoor::ComponentTypeId::Boss1, 55, "Boss1"},
        {Quillmoor::ComponentTypeId::Thrundle, 56, "Thrundle"},
        {Quillmoor::ComponentTypeId::Boulder, 57, "Boulder"},
        {Quillmoor::ComponentTypeId::Flocking, 58, "Flocking"},
        {Quillmoor::ComponentTypeId::JumpableEntity, 59, "JumpableEntity"},
        {Quillmoor::ComponentTypeId::AreaEffect, 60, "AreaEffect"},
        {Quillmoor::ComponentTypeId::Javelin, 61, "Javelin"},
        {Quillmoor::ComponentTypeId::EffectSet, 62, "EffectSet"},
        {Quillmoor::ComponentTypeId::MovingPlatform, 63, "MovingPlatform"},
        {Quillmoor::ComponentTypeId::PlatformSides, 64, "PlatformSides"},
        {Quillmoor::ComponentTypeId::Charger, 65, "Charger"},
        {Quillmoor::ComponentTypeId::CustomState, 66, "CustomState"},
        {Quillmoor::ComponentTypeId::UndergroundWall, 67, "UndergroundWall"},
        {Quillmoor::ComponentTypeId::ChainLightning, 68, "ChainLightning"},
        {Quillmoor::ComponentTypeId::PillarBridge, 69, "PillarBridge"},
        {Quillmoor::ComponentTypeId::MasterController, 70, "MasterController"},
        {Quillmoor::ComponentTypeId::Spike, 71, "Spike"},
        {Quillmoor::ComponentTypeId::Boss1Head, 72, "Boss1Head"},
        {Quillmoor::ComponentTypeId::WroggitSpit, 73, "WroggitSpit"},
        {Quillmoor::ComponentTypeId::WroggitSpitReflector, 74, "WroggitSpitReflector"},
        {Quillmoor::ComponentTypeId::PressurePlateInteractor, 75, "PressurePlateInteractor"},
        {Quillmoor::ComponentTypeId::PressurePlateGrouper, 76, "PressurePlateGrouper"},
        {Quillmoor::ComponentTypeId::DiscSwitch, 77, "DiscSwitch"},
        {Quillmoor::ComponentTypeId::TimeTrigger, 78, "TimeTrigger"},
        {Quillmoor::ComponentTypeId::BigDoor, 79, "BigDoor"},
        {Quillmoor::ComponentTypeId::Oscillator, 80, "Oscillator"},
        {Quillmoor::ComponentTypeId::SwampQueen, 81, "SwampQueen"},
        {Quillmoor::ComponentTypeId::LeaperEgg, 82, "LeaperEgg"},
        {Quillmoor::ComponentTypeId::RockRain, 83, "RockRain"},
        {Quillmoor::ComponentTypeId::ToxicMoth, 84, "ToxicMoth"},
        {Quillmoor::ComponentTypeId::SwampQueenSpike, 85, "SwampQueenSpike"},
        {Quillmoor::ComponentTypeId::BonusStats, 86, "BonusStats"},
        {Quillmoor::ComponentTypeId::SwampQueenCamera, 87, "SwampQueenCamera"},
        {Quillmoor::ComponentTypeId::ActivateSwampQueenCamera, 88, "ActivateSwampQueenCamera"},
        {Quillmoor::ComponentTypeId::DeactivateSwampQueenCamera, 89, "DeactivateSwampQueenCamera"},
        {Quillmoor::ComponentTypeId::UICursor, 90, "UICursor"},
        {Quillmoor::ComponentTypeId::SkipCine, 91, "SkipCine"},
        {Quillmoor::ComponentTypeId::TranslationDriver, 92, "TranslationDriver"},
        {Quillmoor::ComponentTypeId::UIBarFamilyController, 93, "UIBarFamilyController"},
        {Quillmoor::ComponentTypeId::UIHowToPlayFamilyController, 94, "UIHowToPlayFamilyController"},
        {Quillmoor::ComponentTypeId::UICreditsFamilyController, 95, "UICreditsFamilyController"},
        {Quillmoor::ComponentTypeId::UIOptionFamilyController, 96, "UIOptionFamilyController"},
        {Quillmoor::ComponentTypeId::UISureQuitFamilyController, 97, "UISureQuitFamilyController"},
        {Quillmoor::ComponentTypeId::UISureQuitReturnFamilyController, 98, "UISureQuitReturnFamilyController"},
        {Quillmoor::ComponentTypeId::UISureRestartFamilyController, 99, "UISureRestartFamilyController"},
        {Quillmoor::ComponentTypeId::UIPauseMenuFamilyController, 100, "UIPauseMenuFamilyController"},
        {Quillmoor::ComponentTypeId::UIMainMenuFamilyController, 101, "UIMainMenuFamilyController"},
        {Quillmoor::ComponentTypeId::UISplashFamilyController, 102, "UISplashFamilyController"},
        {Quillmoor::ComponentTypeId::UIBossController, 103, "UIBossController"},
        {Quillmoor::ComponentTypeId::UITutorialController, 104, "UITutorialController"},
        {Quillmoor::ComponentTypeId::GestureTutor, 105, "GestureTutor"},
        {Quillmoor::ComponentTypeId::UIOverlayInteractIcon, 106, "UIOverlayInteractIcon"},
        {Quillmoor::ComponentTypeId::UISureNewFamilyController, 107, "UISureNewFamilyController"},
        {Quillmoor::ComponentTypeId::GameData, 108, "GameData"},
        {Quillmoor::ComponentTypeId::DeferredShading, 109, "DeferredShading"},
        {Quillmoor::ComponentTypeId::PointLight, 110, "PointLight"},
        {Quillmoor::ComponentTypeId::DirectionalLight, 111, "DirectionalLight"},
        {Quillmoor::ComponentTypeId::BoxLight, 112, "BoxLight"},
        {Quillmoor::ComponentTypeId::PerspectiveProjector, 113, "PerspectiveProjector"},
        {Quillmoor::ComponentTypeId::LuminanceControl, 114, "LuminanceControl"},
        {Quillmoor::ComponentTypeId::ShadowSource, 115, "ShadowSource"},
        {Quillmoor::ComponentTypeId::ShadowCaster, 116, "ShadowCaster"},
        {Quillmoor::ComponentTypeId::Lightning, 117, "Lightning"},
        {Quillmoor::ComponentTypeId::LightningSpell, 118, "LightningSpell"},
        {Quillmoor::ComponentTypeId::Water, 119, "Water"},
        {Quillmoor::ComponentTypeId::DissolveEffect, 120, "DissolveEffect"},
        {Quillmoor::ComponentTypeId::CorruptionEffect, 121, "CorruptionEffect"},
        {Quillmoor::ComponentTypeId::LightRay, 122, "LightRay"},
        {Quillmoor::ComponentTypeId::SpawnBubble, 123, "SpawnBubble"},
        {Quillmoor::ComponentTypeId::Fog, 124, "Fog"},
        {Quillmoor::ComponentTypeId::LuminanceFader, 125, "LuminanceFader"},
        {Quillmoor::ComponentTypeId::TriggerList, 126, "TriggerList"},
        {Quillmoor::ComponentTypeId::OBBTrigger, 127, "OBBTrigger"},
        {Quillmoor::ComponentTypeId::PressurePlateTrigger, 128, "PressurePlateTrigger"},
        {Quillmoor::ComponentTypeId::CombatTrigger, 129, "CombatTrigger"},
        {Quillmoor::ComponentTypeId::TriggerControl, 130, "TriggerControl"},
    };
    // The loop visits only the ids listed above, so a type counted by the game but lacking a row
    // would otherwise pass unseen. Ids 18 to 130 make 130 - 18 + 1 = 113 rows. A mismatch ends the
    // test here, before anything is registered.
    ASSERT_EQ(std::size(rows), Quillmoor::GAME_SYSTEM_COUNT);
    // Has to come before any question to the factory about a game id: it hands over the count, the
    // names by position and the table for lookup by name, which the loop then expects to see
    // reflected in the factory's answers.
    GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames, Quillmoor::ComponentTypeNameTable);
    // The game's types are added to the engine's rather than replacing them. With engine ids 0 to
    // 17 and 113 game types the total is 131, one more than the last id, 130.
    EXPECT_EQ(GameFactory::SystemCount(), ENGINE_SYSTEM_COUNT + Quillmoor::GAME_SYSTEM_COUNT);
    for (const Row& row : rows) {
        // Catches an enumerator inserted or removed in the middle. One added just before Enemy,
        // for example, would make Enemy 22 against the 21 written here, and would shift the
        // automatically numbered ones after it too.
        EXPECT_EQ(row.enumerated, row.id) << row.name;
        // This array holds the game's names alone and starts at zero, so the engine's count is
        // taken off first: Layla is 19 - 18 = 1 and TriggerControl 130 - 18 = 112, the last place.
        // The subtraction is unsigned, so an id below the engine's count would wrap to a huge
        // index; rows must start at the first game id.
        EXPECT_EQ(Quillmoor::ComponentTypeNames[row.id - ENGINE_SYSTEM_COUNT], row.name) << row.id;
        // The opposite direction, from name to id, goes through a separate structure, so a correct
        // name array says nothing about this one.
        const auto* entry = Quillmoor::ComponentTypeNameTable.Find(row.name);
        // An ASSERT because the next line reads through the pointer. A missing name therefore ends
        // the whole test, and the rows after it are not checked in that run.
        ASSERT_NE(entry, nullptr) << row.name;
        // The table stores the full id and not the position in the name array: Layla's entry holds
        // 19, not 1.
        EXPECT_EQ(entry->value, row.id) << row.name;
        // The factory takes the full id with no subtraction, unlike the array above, so this also
        // shows that registration placed the game's names behind the engine's.
        EXPECT_EQ(GameFactory::SystemName(row.id), row.name) << row.id;
        // Completes the round trip through the factory: the name just answered for an id must lead
        // back to that same id.
        EXPECT_EQ(GameFactory::SystemId(row.name), row.id) << row.name;
    }
    // The engine's ids stay in front of the game's.
    EXPECT_EQ(GameFactory::SystemName(17), "VideoClip");
    // Together with the line above this pins both ends of the engine's range after registration, 0
    // and 17, the latter directly below the first game id, 18. If the engine gains a type, the
    // game's ids would have to move, and these checks fail.
    EXPECT_EQ(GameFactory::SystemId("Transform"), 0u);
}

}  // namespace
}  // namespace Talvek
