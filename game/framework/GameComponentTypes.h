// The game's component types, ids 18 to 130 after the engine's 0 to 17, in the fixed order of
// its name table: concept and world files store these ids, so the order is part of their
// format. GameMain (and every tool or test that builds game worlds) hands the list and table to
// GameFactory::RegisterUserSystems. The names sit in the engine's namespace beside its own, as
// one table of ids. Built during static initialisation and only read afterwards; any thread.
#pragma once

#include <string>

#include "engine/foundation/templates/HashTable.h"
#include "engine/world/ComponentTypes.h"

namespace Talvek {

constexpr unsigned GAME_SYSTEM_COUNT = 113;

// The game's system names in id order: id = ENGINE_SYSTEM_COUNT + position (18 to 130).
inline const std::string ComponentTypeNames[GAME_SYSTEM_COUNT] = {
    "Test", "Layla", "BehaviorTree", "Enemy", "Entangle", "ArcProjectile", "EnemyProjectile",
    "StatusEffect", "Combat", "Shield", "Reflector", "Steering", "RandomSpline", "SquirrelWrap",
    "Cinematic", "Subtitles", "Fade", "CameraShake", "KinematicBody", "ColliderSphere",
    "ColliderPlane", "ColliderOBB", "ParentedPlane", "AnimTreeRemote", "InteractiveUIButton",
    "UISlider", "FrameEvent", "SoundAreaEmitter", "Orb", "Spawner", "SpawnerList",
    "AnimationTransition", "SplineFollower", "Spline", "LaylaStaff", "RegenFountain",
    "SpiritCursor", "Boss1", "Thrundle", "Boulder", "Flocking", "JumpableEntity", "AreaEffect",
    "Javelin", "EffectSet", "MovingPlatform", "PlatformSides", "Charger", "CustomState",
    "UndergroundWall", "ChainLightning", "PillarBridge", "MasterController", "Spike", "Boss1Head",
    "WroggitSpit", "WroggitSpitReflector", "PressurePlateInteractor", "PressurePlateGrouper",
    "DiscSwitch", "TimeTrigger", "BigDoor", "Oscillator", "SwampQueen", "LeaperEgg", "RockRain",
    "ToxicMoth", "SwampQueenSpike", "BonusStats", "SwampQueenCamera", "ActivateSwampQueenCamera",
    "DeactivateSwampQueenCamera", "UICursor", "SkipCine", "TranslationDriver",
    "UIBarFamilyController", "UIHowToPlayFamilyController", "UICreditsFamilyController",
    "UIOptionFamilyController", "UISureQuitFamilyController", "UISureQuitReturnFamilyController",
    "UISureRestartFamilyController", "UIPauseMenuFamilyController", "UIMainMenuFamilyController",
    "UISplashFamilyController", "UIBossController", "UITutorialController", "GestureTutor",
    "UIOverlayInteractIcon", "UISureNewFamilyController", "GameData", "DeferredShading",
    "PointLight", "DirectionalLight", "BoxLight", "PerspectiveProjector", "LuminanceControl",
    "ShadowSource", "ShadowCaster", "Lightning", "LightningSpell", "Water", "DissolveEffect",
    "CorruptionEffect", "LightRay", "SpawnBubble", "Fog", "LuminanceFader", "TriggerList",
    "OBBTrigger", "PressurePlateTrigger", "CombatTrigger", "TriggerControl",
};

// Game system name -> id (18 to 130).
inline const HashTable<std::string, unsigned> ComponentTypeNameTable =
    ComponentTypeDetail::makeTable(ComponentTypeNames, GAME_SYSTEM_COUNT, ENGINE_SYSTEM_COUNT);

}  // namespace Talvek
