// The component-type names and ids of the engine's systems, 0 to 17, in this fixed order.
// Concept and world files store these ids, so the order is part of their format. Ids from 18
// on belong to the library that registers them: it hands its name list and table to
// GameFactory::RegisterUserSystems at start-up. The tables are built during static
// initialisation and only read afterwards.
#pragma once

#include <string>

#include "engine/foundation/templates/HashTable.h"

namespace Talvek {

// Component-type ids by name. The game's ids (18 on) are still listed here because
// EntityHandle's named lookups refer to them; they leave with those lookups.
namespace ComponentTypeId {
enum : unsigned {
    Transform = 0,
    Camera = 1,
    Model = 2,
    ModelAttachment = 3,
    ParticleSystem = 4,
    ParticleSphereEmitter = 5,
    ParticleCylinderEmitter = 6,
    ParticleBillboardRenderer = 7,
    ParticleTrailRenderer = 8,
    Sprite = 9,
    BitmapText = 10,
    Jukebox = 11,
    SoundEmitter = 12,
    AmbiencePlayer = 13,
    UIButton = 14,
    UIResize = 15,
    AnimTree = 16,
    VideoClip = 17,
    Test = 18,
    Layla = 19,
    BehaviorTree = 20,
    Enemy = 21,
    Entangle = 22,
    ArcProjectile = 23,
    EnemyProjectile = 24,
    StatusEffect = 25,
    Combat = 26,
    Shield = 27,
    Reflector = 28,
    Steering = 29,
    RandomSpline = 30,
    SquirrelWrap = 31,
    Cinematic = 32,
    Subtitles = 33,
    Fade = 34,
    CameraShake = 35,
    KinematicBody = 36,
    ColliderSphere = 37,
    ColliderPlane = 38,
    ColliderOBB = 39,
    ParentedPlane = 40,
    AnimTreeRemote = 41,
    InteractiveUIButton = 42,
    UISlider = 43,
    FrameEvent = 44,
    SoundAreaEmitter = 45,
    Orb = 46,
    Spawner = 47,
    SpawnerList = 48,
    AnimationTransition = 49,
    SplineFollower = 50,
    Spline = 51,
    LaylaStaff = 52,
    RegenFountain = 53,
    SpiritCursor = 54,
    Boss1 = 55,
    Thrundle = 56,
    Boulder = 57,
    Flocking = 58,
    JumpableEntity = 59,
    AreaEffect = 60,
    Javelin = 61,
    EffectSet = 62,
    MovingPlatform = 63,
    PlatformSides = 64,
    Charger = 65,
    CustomState = 66,
    UndergroundWall = 67,
    ChainLightning = 68,
    PillarBridge = 69,
    MasterController = 70,
    Spike = 71,
    Boss1Head = 72,
    WroggitSpit = 73,
    WroggitSpitReflector = 74,
    PressurePlateInteractor = 75,
    PressurePlateGrouper = 76,
    DiscSwitch = 77,
    TimeTrigger = 78,
    BigDoor = 79,
    Oscillator = 80,
    SwampQueen = 81,
    LeaperEgg = 82,
    RockRain = 83,
    ToxicMoth = 84,
    SwampQueenSpike = 85,
    BonusStats = 86,
    SwampQueenCamera = 87,
    ActivateSwampQueenCamera = 88,
    DeactivateSwampQueenCamera = 89,
    UICursor = 90,
    SkipCine = 91,
    TranslationDriver = 92,
    UIBarFamilyController = 93,
    UIHowToPlayFamilyController = 94,
    UICreditsFamilyController = 95,
    UIOptionFamilyController = 96,
    UISureQuitFamilyController = 97,
    UISureQuitReturnFamilyController = 98,
    UISureRestartFamilyController = 99,
    UIPauseMenuFamilyController = 100,
    UIMainMenuFamilyController = 101,
    UISplashFamilyController = 102,
    UIBossController = 103,
    UITutorialController = 104,
    GestureTutor = 105,
    UIOverlayInteractIcon = 106,
    UISureNewFamilyController = 107,
    GameData = 108,
    DeferredShading = 109,
    PointLight = 110,
    DirectionalLight = 111,
    BoxLight = 112,
    PerspectiveProjector = 113,
    LuminanceControl = 114,
    ShadowSource = 115,
    ShadowCaster = 116,
    Lightning = 117,
    LightningSpell = 118,
    Water = 119,
    DissolveEffect = 120,
    CorruptionEffect = 121,
    LightRay = 122,
    SpawnBubble = 123,
    Fog = 124,
    LuminanceFader = 125,
    TriggerList = 126,
    OBBTrigger = 127,
    PressurePlateTrigger = 128,
    CombatTrigger = 129,
    TriggerControl = 130,
};
}  // namespace ComponentTypeId

constexpr unsigned ENGINE_SYSTEM_COUNT = 18;
constexpr unsigned COMPONENT_TYPE_NAME_BUCKETS = 100;

// The engine's system names by id (0 to 17).
inline const std::string EngineSystemNames[ENGINE_SYSTEM_COUNT] = {
    "Transform", "Camera", "Model", "ModelAttachment", "ParticleSystem", "ParticleSphereEmitter",
    "ParticleCylinderEmitter", "ParticleBillboardRenderer", "ParticleTrailRenderer", "Sprite",
    "BitmapText", "Jukebox", "SoundEmitter", "AmbiencePlayer", "UIButton", "UIResize", "AnimTree",
    "VideoClip",
};

namespace ComponentTypeDetail {
inline HashTable<std::string, unsigned> makeTable(const std::string* names, unsigned count, unsigned firstId) {
    HashTable<std::string, unsigned> table(COMPONENT_TYPE_NAME_BUCKETS);
    for (unsigned i = 0; i < count; ++i) {
        table.Insert(names[i], firstId + i);
    }
    return table;
}
}  // namespace ComponentTypeDetail

// Engine system name -> id (0 to 17).
inline const HashTable<std::string, unsigned> EngineComponentTypeTable =
    ComponentTypeDetail::makeTable(EngineSystemNames, ENGINE_SYSTEM_COUNT, 0);

}  // namespace Talvek
