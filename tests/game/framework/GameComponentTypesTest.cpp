// The game's component-type table as concept and world files store it: every id from 18 to
// 130 with its name, held against the enumeration, the name list, the name table and what the
// factory answers once the game's table is registered.
#include <gtest/gtest.h>

#include <string>

#include "engine/world/GameFactory.h"
#include "game/framework/GameComponentTypes.h"

namespace Talvek {
namespace {

struct Row {
    unsigned enumerated;
    unsigned id;
    const char* name;
};

TEST(GameComponentTypesTest, EveryIdKeepsItsNumberAndName) {
    const Row rows[] = {
        {ComponentTypeId::Test, 18, "Test"},
        {ComponentTypeId::Layla, 19, "Layla"},
        {ComponentTypeId::BehaviorTree, 20, "BehaviorTree"},
        {ComponentTypeId::Enemy, 21, "Enemy"},
        {ComponentTypeId::Entangle, 22, "Entangle"},
        {ComponentTypeId::ArcProjectile, 23, "ArcProjectile"},
        {ComponentTypeId::EnemyProjectile, 24, "EnemyProjectile"},
        {ComponentTypeId::StatusEffect, 25, "StatusEffect"},
        {ComponentTypeId::Combat, 26, "Combat"},
        {ComponentTypeId::Shield, 27, "Shield"},
        {ComponentTypeId::Reflector, 28, "Reflector"},
        {ComponentTypeId::Steering, 29, "Steering"},
        {ComponentTypeId::RandomSpline, 30, "RandomSpline"},
        {ComponentTypeId::SquirrelWrap, 31, "SquirrelWrap"},
        {ComponentTypeId::Cinematic, 32, "Cinematic"},
        {ComponentTypeId::Subtitles, 33, "Subtitles"},
        {ComponentTypeId::Fade, 34, "Fade"},
        {ComponentTypeId::CameraShake, 35, "CameraShake"},
        {ComponentTypeId::KinematicBody, 36, "KinematicBody"},
        {ComponentTypeId::ColliderSphere, 37, "ColliderSphere"},
        {ComponentTypeId::ColliderPlane, 38, "ColliderPlane"},
        {ComponentTypeId::ColliderOBB, 39, "ColliderOBB"},
        {ComponentTypeId::ParentedPlane, 40, "ParentedPlane"},
        {ComponentTypeId::AnimTreeRemote, 41, "AnimTreeRemote"},
        {ComponentTypeId::InteractiveUIButton, 42, "InteractiveUIButton"},
        {ComponentTypeId::UISlider, 43, "UISlider"},
        {ComponentTypeId::FrameEvent, 44, "FrameEvent"},
        {ComponentTypeId::SoundAreaEmitter, 45, "SoundAreaEmitter"},
        {ComponentTypeId::Orb, 46, "Orb"},
        {ComponentTypeId::Spawner, 47, "Spawner"},
        {ComponentTypeId::SpawnerList, 48, "SpawnerList"},
        {ComponentTypeId::AnimationTransition, 49, "AnimationTransition"},
        {ComponentTypeId::SplineFollower, 50, "SplineFollower"},
        {ComponentTypeId::Spline, 51, "Spline"},
        {ComponentTypeId::LaylaStaff, 52, "LaylaStaff"},
        {ComponentTypeId::RegenFountain, 53, "RegenFountain"},
        {ComponentTypeId::SpiritCursor, 54, "SpiritCursor"},
        {ComponentTypeId::Boss1, 55, "Boss1"},
        {ComponentTypeId::Thrundle, 56, "Thrundle"},
        {ComponentTypeId::Boulder, 57, "Boulder"},
        {ComponentTypeId::Flocking, 58, "Flocking"},
        {ComponentTypeId::JumpableEntity, 59, "JumpableEntity"},
        {ComponentTypeId::AreaEffect, 60, "AreaEffect"},
        {ComponentTypeId::Javelin, 61, "Javelin"},
        {ComponentTypeId::EffectSet, 62, "EffectSet"},
        {ComponentTypeId::MovingPlatform, 63, "MovingPlatform"},
        {ComponentTypeId::PlatformSides, 64, "PlatformSides"},
        {ComponentTypeId::Charger, 65, "Charger"},
        {ComponentTypeId::CustomState, 66, "CustomState"},
        {ComponentTypeId::UndergroundWall, 67, "UndergroundWall"},
        {ComponentTypeId::ChainLightning, 68, "ChainLightning"},
        {ComponentTypeId::PillarBridge, 69, "PillarBridge"},
        {ComponentTypeId::MasterController, 70, "MasterController"},
        {ComponentTypeId::Spike, 71, "Spike"},
        {ComponentTypeId::Boss1Head, 72, "Boss1Head"},
        {ComponentTypeId::WroggitSpit, 73, "WroggitSpit"},
        {ComponentTypeId::WroggitSpitReflector, 74, "WroggitSpitReflector"},
        {ComponentTypeId::PressurePlateInteractor, 75, "PressurePlateInteractor"},
        {ComponentTypeId::PressurePlateGrouper, 76, "PressurePlateGrouper"},
        {ComponentTypeId::DiscSwitch, 77, "DiscSwitch"},
        {ComponentTypeId::TimeTrigger, 78, "TimeTrigger"},
        {ComponentTypeId::BigDoor, 79, "BigDoor"},
        {ComponentTypeId::Oscillator, 80, "Oscillator"},
        {ComponentTypeId::SwampQueen, 81, "SwampQueen"},
        {ComponentTypeId::LeaperEgg, 82, "LeaperEgg"},
        {ComponentTypeId::RockRain, 83, "RockRain"},
        {ComponentTypeId::ToxicMoth, 84, "ToxicMoth"},
        {ComponentTypeId::SwampQueenSpike, 85, "SwampQueenSpike"},
        {ComponentTypeId::BonusStats, 86, "BonusStats"},
        {ComponentTypeId::SwampQueenCamera, 87, "SwampQueenCamera"},
        {ComponentTypeId::ActivateSwampQueenCamera, 88, "ActivateSwampQueenCamera"},
        {ComponentTypeId::DeactivateSwampQueenCamera, 89, "DeactivateSwampQueenCamera"},
        {ComponentTypeId::UICursor, 90, "UICursor"},
        {ComponentTypeId::SkipCine, 91, "SkipCine"},
        {ComponentTypeId::TranslationDriver, 92, "TranslationDriver"},
        {ComponentTypeId::UIBarFamilyController, 93, "UIBarFamilyController"},
        {ComponentTypeId::UIHowToPlayFamilyController, 94, "UIHowToPlayFamilyController"},
        {ComponentTypeId::UICreditsFamilyController, 95, "UICreditsFamilyController"},
        {ComponentTypeId::UIOptionFamilyController, 96, "UIOptionFamilyController"},
        {ComponentTypeId::UISureQuitFamilyController, 97, "UISureQuitFamilyController"},
        {ComponentTypeId::UISureQuitReturnFamilyController, 98, "UISureQuitReturnFamilyController"},
        {ComponentTypeId::UISureRestartFamilyController, 99, "UISureRestartFamilyController"},
        {ComponentTypeId::UIPauseMenuFamilyController, 100, "UIPauseMenuFamilyController"},
        {ComponentTypeId::UIMainMenuFamilyController, 101, "UIMainMenuFamilyController"},
        {ComponentTypeId::UISplashFamilyController, 102, "UISplashFamilyController"},
        {ComponentTypeId::UIBossController, 103, "UIBossController"},
        {ComponentTypeId::UITutorialController, 104, "UITutorialController"},
        {ComponentTypeId::GestureTutor, 105, "GestureTutor"},
        {ComponentTypeId::UIOverlayInteractIcon, 106, "UIOverlayInteractIcon"},
        {ComponentTypeId::UISureNewFamilyController, 107, "UISureNewFamilyController"},
        {ComponentTypeId::GameData, 108, "GameData"},
        {ComponentTypeId::DeferredShading, 109, "DeferredShading"},
        {ComponentTypeId::PointLight, 110, "PointLight"},
        {ComponentTypeId::DirectionalLight, 111, "DirectionalLight"},
        {ComponentTypeId::BoxLight, 112, "BoxLight"},
        {ComponentTypeId::PerspectiveProjector, 113, "PerspectiveProjector"},
        {ComponentTypeId::LuminanceControl, 114, "LuminanceControl"},
        {ComponentTypeId::ShadowSource, 115, "ShadowSource"},
        {ComponentTypeId::ShadowCaster, 116, "ShadowCaster"},
        {ComponentTypeId::Lightning, 117, "Lightning"},
        {ComponentTypeId::LightningSpell, 118, "LightningSpell"},
        {ComponentTypeId::Water, 119, "Water"},
        {ComponentTypeId::DissolveEffect, 120, "DissolveEffect"},
        {ComponentTypeId::CorruptionEffect, 121, "CorruptionEffect"},
        {ComponentTypeId::LightRay, 122, "LightRay"},
        {ComponentTypeId::SpawnBubble, 123, "SpawnBubble"},
        {ComponentTypeId::Fog, 124, "Fog"},
        {ComponentTypeId::LuminanceFader, 125, "LuminanceFader"},
        {ComponentTypeId::TriggerList, 126, "TriggerList"},
        {ComponentTypeId::OBBTrigger, 127, "OBBTrigger"},
        {ComponentTypeId::PressurePlateTrigger, 128, "PressurePlateTrigger"},
        {ComponentTypeId::CombatTrigger, 129, "CombatTrigger"},
        {ComponentTypeId::TriggerControl, 130, "TriggerControl"},
    };
    ASSERT_EQ(std::size(rows), GAME_SYSTEM_COUNT);
    GameFactory::RegisterUserSystems(GAME_SYSTEM_COUNT, ComponentTypeNames, ComponentTypeNameTable);
    EXPECT_EQ(GameFactory::SystemCount(), ENGINE_SYSTEM_COUNT + GAME_SYSTEM_COUNT);
    for (const Row& row : rows) {
        EXPECT_EQ(row.enumerated, row.id) << row.name;
        EXPECT_EQ(ComponentTypeNames[row.id - ENGINE_SYSTEM_COUNT], row.name) << row.id;
        const auto* entry = ComponentTypeNameTable.Find(row.name);
        ASSERT_NE(entry, nullptr) << row.name;
        EXPECT_EQ(entry->value, row.id) << row.name;
        EXPECT_EQ(GameFactory::SystemName(row.id), row.name) << row.id;
        EXPECT_EQ(GameFactory::SystemId(row.name), row.id) << row.name;
    }
    // The engine's ids stay in front of the game's.
    EXPECT_EQ(GameFactory::SystemName(17), "VideoClip");
    EXPECT_EQ(GameFactory::SystemId("Transform"), 0u);
}

}  // namespace
}  // namespace Talvek
