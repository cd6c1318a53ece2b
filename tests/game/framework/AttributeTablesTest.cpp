// The packed records of concept and world files as the data formats lay them out: every
// component type's attributes by name, type code, packed size and array flag, in the order of
// the record. The rows are the formats' own tables, held against what each system registers,
// so that a value registered in another size (a 4-byte flag where the record keeps a byte)
// shows here and not as a shifted field in a stored file. A type that keeps no attributes is
// listed with none, so that one registered by mistake shows as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/world/Attribute.h"
#include "engine/world/EntitySystem.h"

namespace Quillmoor {
namespace {

using namespace Talvek;

// One expected attribute. The table fills these four fields by position, so changing their order
// here means changing each row with them.
struct AttributeRow {
    // Has to match the registration letter for letter, with the spaces, mixed case and odd
    // spellings some names have, such as "Boss Throw ani Time". A name does not settle the type:
    // "RenderLayer" is a one-byte AttributeAny in Model but a four-byte AttributeUnsigned in
    // ParticleBillboardRenderer, so a row can't be copied from another type on the strength of its
    // name.
    const char* name;
    // For an array this is the type of one element: "Velocity_Min" has the same AttributeVector3
    // as the single "Position" of Transform, and only the size and the flag tell them apart.
    AttributeType type;
    // Bytes the attribute takes in the record, for an array the whole of it and not one element.
    // Each array size in the table is 64 times the size of a single value of that type plus 4: 64
    // * 4 + 4 = 260 for a float, 64 * 12 + 4 = 772 for a vector of three, 64 * 16 + 4 = 1028 for a
    // color and 64 * 256 + 4 = 16388 for a string. AttributeAny has no fixed size: it takes 1 byte
    // in most rows but 4 in "Heat" of Combat and "Entity" of Entangle.
    unsigned size;
    // Kept apart from the type because the type code is the same for one value and for an array of
    // them.
    bool isArray;
};

// The expected record of one component type. No offsets are written down: the test works them out
// from the sizes, so a row put in the middle moves all later ones without further edits here.
struct RecordLayout {
    // The key by which the registered table is fetched. The test goes by this number and not by
    // the place in the list, so a wrong id holds these rows against another type's table.
    unsigned typeId;
    // Not compared with anything, so a misspelled name here changes only the text of a failure.
    const char* system;   // for the messages
    // The order is part of the expectation, since each row's offset is the sum of the sizes before
    // it. An empty list is an expectation too: the registered table must then have a count of 0
    // and a size of 0.
    std::vector<AttributeRow> attributes;
};

// Holds the whole expectation as plain data, with the type ids running from 0 to 130 without a
// gap. A type is checked only if it has an entry here, so a new component type needs one even when
// it keeps no attributes. When a registration changes on purpose, its row has to change in the
// same step, and stored records of the old shape no longer fit the new one.
const std::vector<RecordLayout>& RecordLayouts() {
    // Built at the first call and kept until the program ends. The names are string literals,
    // which live as long, so the plain pointers in the rows stay valid.
    static const std::vector<RecordLayout> layouts = {
    {0, "Transform", {
        {"Position", AttributeVector3, 12, false},
        {"Rotation", AttributeVector3, 12, false},
        {"Scale", AttributeVector3, 12, false},
    }},
    {1, "Camera", {
        {"ClearColor", AttributeColor, 16, false},
        {"Near", AttributeFloat, 4, false},
        {"Far", AttributeFloat, 4, false},
        {"FovY", AttributeFloat, 4, false},
        {"Composite", AttributeBool, 4, false},
        {"IsMainCamera", AttributeBool, 4, false},
        {"UICamera", AttributeBool, 4, false},
        {"ClearColors", AttributeBool, 4, false},
        {"ClearDepth", AttributeBool, 4, false},
        {"BindDepth", AttributeBool, 4, false},
        {"Priority", AttributeUnsigned, 4, false},
        {"MRTGroupSize", AttributeUnsigned, 4, false},
        {"Target_Name", AttributeString, 16388, true},
        {"Target_Format", AttributeString, 16388, true},
        {"Target_Index", AttributeUnsigned, 260, true},
        {"Compositor_Name", AttributeString, 16388, true},
    }},
    {2, "Model", {
        {"ModelPath", AttributeString, 256, false},
        {"RenderLayer", AttributeAny, 1, false},
        {"Visible", AttributeBool, 4, false},
    }},
    {3, "ModelAttachment", {
        {"BoneName", AttributeString, 256, false},
        {"TipHelper", AttributeString, 256, false},
        {"ForwardHelper", AttributeString, 256, false},
    }},
    {4, "ParticleSystem", {
        {"ParticleCount", AttributeUnsigned, 4, false},
        {"Local", AttributeBool, 4, false},
        {"Enabled", AttributeBool, 4, false},
        {"SpawnInterval", AttributeVector2, 8, false},
        {"SpawnAmount", AttributeVector2, 8, false},
        {"SpawnLifeTime", AttributeVector2, 8, false},
        {"RotationMin", AttributeVector3, 12, false},
        {"RotationMax", AttributeVector3, 12, false},
        {"Velocity_Time", AttributeFloat, 260, true},
        {"Velocity_Min", AttributeVector3, 772, true},
        {"Velocity_Max", AttributeVector3, 772, true},
        {"Scale_Time", AttributeFloat, 260, true},
        {"Scale_Min", AttributeVector3, 772, true},
        {"Scale_Max", AttributeVector3, 772, true},
        {"AngularVelocity_Time", AttributeFloat, 260, true},
        {"AngularVelocity_Min", AttributeVector3, 772, true},
        {"AngularVelocity_Max", AttributeVector3, 772, true},
        {"Color_Time", AttributeFloat, 260, true},
        {"Color_Min", AttributeColor, 1028, true},
        {"Color_Max", AttributeColor, 1028, true},
    }},
    {5, "ParticleSphereEmitter", {
        {"InnerRadius", AttributeFloat, 4, false},
        {"OuterRadius", AttributeFloat, 4, false},
        {"Tangent", AttributeBool, 4, false},
    }},
    {6, "ParticleCylinderEmitter", {
        {"InnerRadius", AttributeFloat, 4, false},
        {"OuterRadius", AttributeFloat, 4, false},
        {"MinHeight", AttributeFloat, 4, false},
        {"MaxHeight", AttributeFloat, 4, false},
        {"Tangent", AttributeBool, 4, false},
    }},
    {7, "ParticleBillboardRenderer", {
        {"MaterialFile", AttributeString, 256, false},
        {"RenderLayer", AttributeUnsigned, 4, false},
    }},
    {8, "ParticleTrailRenderer", {
        {"MaterialFile", AttributeString, 256, false},
        {"TrailLength", AttributeUnsigned, 4, false},
        {"ConvergenceInterval", AttributeFloat, 4, false},
        {"Tangent", AttributeUnsigned, 4, false},
        {"RenderLayer", AttributeUnsigned, 4, false},
    }},
    {9, "Sprite", {
        {"MaterialPath", AttributeString, 256, false},
        {"Diffuse", AttributeVector3, 12, false},
        {"Opacity", AttributeFloat, 4, false},
    }},
    {10, "BitmapText", {
        {"FontFile", AttributeString, 256, false},
        {"Text", AttributeString, 256, false},
        {"Alignment", AttributeVector2, 8, false},
        {"Opacity", AttributeFloat, 4, false},
        {"RenderLayer", AttributeAny, 1, false},
        {"CameraType", AttributeString, 256, false},
    }},
    {11, "Jukebox", {
        {"InitialTrack", AttributeUnsigned, 4, false},
        {"Shuffle", AttributeAny, 1, false},
        {"StartPlaying", AttributeAny, 1, false},
        {"Repeat", AttributeUnsigned, 4, false},
        {"FilePath", AttributeString, 16388, true},
    }},
    {12, "SoundEmitter", {
        {"Is3D", AttributeAny, 1, false},
        {"MinHeardDistance", AttributeFloat, 4, false},
        {"MaxHeardDistance", AttributeFloat, 4, false},
        {"Name", AttributeString, 16388, true},
        {"Volume", AttributeFloat, 260, true},
        {"FilePath", AttributeString, 16388, true},
    }},
    {13, "AmbiencePlayer", {
        {"IsLooping", AttributeAny, 1, false},
        {"PlayOnTime", AttributeFloat, 4, false},
        {"MinPlayInterval", AttributeFloat, 4, false},
        {"MaxPlayInterval", AttributeFloat, 4, false},
        {"MinStopInterval", AttributeFloat, 4, false},
        {"MaxStopInterval", AttributeFloat, 4, false},
        {"FadeInTime", AttributeFloat, 4, false},
        {"FadeOutTime", AttributeFloat, 4, false},
        {"Volume", AttributeFloat, 4, false},
        {"FilePath", AttributeString, 256, false},
    }},
    {14, "UIButton", {
        {"Enabled", AttributeAny, 1, false},
    }},
    {15, "UIResize", {
        {"UseScreenRatio", AttributeBool, 4, false},
        {"Position", AttributeVector3, 12, false},
        {"Pivot", AttributeVector2, 8, false},
        {"Size", AttributeVector2, 8, false},
    }},
    {16, "AnimTree", {
        {"AnimTreePath", AttributeString, 256, false},
    }},
    {17, "VideoClip", {
        {"VideoLocation", AttributeString, 256, false},
        {"MaterialLocation", AttributeString, 256, false},
    }},
    {18, "Test", {}},
    {19, "Layla", {
        {"MoveSpeed", AttributeFloat, 4, false},
        {"RollSpeedMultiplier", AttributeFloat, 4, false},
        {"SpellBitmask", AttributeUnsigned, 4, false},
        {"InitialRunDuration", AttributeFloat, 4, false},
        {"InitialVelocity", AttributeVector3, 12, false},
        {"BaseMana", AttributeFloat, 4, false},
        {"BaseHP", AttributeFloat, 4, false},
        {"Mana", AttributeFloat, 4, false},
        {"ManaAbsorbRate", AttributeFloat, 4, false},
        {"ManaComboAbsorbRate", AttributeFloat, 4, false},
        {"ManaTimeDrainRate", AttributeFloat, 4, false},
        {"ManaInkDrainRate", AttributeFloat, 4, false},
        {"SlashCost", AttributeFloat, 4, false},
        {"LightningCost", AttributeFloat, 4, false},
        {"EntangleCost", AttributeFloat, 4, false},
        {"CameraEntity", AttributeUnsigned, 4, false},
        {"InitialState", AttributeUnsigned, 4, false},
        {"HasStaff", AttributeAny, 1, false},
    }},
    {20, "BehaviorTree", {
        {"Path", AttributeString, 256, false},
    }},
    {21, "Enemy", {
        {"Speed", AttributeFloat, 4, false},
        {"AnimEntity", AttributeString, 256, false},
    }},
    {22, "Entangle", {
        {"StartTime", AttributeFloat, 4, false},
        {"EndTime", AttributeFloat, 4, false},
        {"Duration", AttributeFloat, 4, false},
        {"Entity", AttributeAny, 4, false},
        {"AutoDelete", AttributeAny, 1, false},
    }},
    {23, "ArcProjectile", {
        {"TargetPoint", AttributeVector3, 12, false},
        {"Speed", AttributeFloat, 4, false},
        {"Damage", AttributeFloat, 4, false},
        {"Radius", AttributeFloat, 4, false},
        {"Gravity", AttributeFloat, 4, false},
        {"ImpactType", AttributeString, 256, false},
        {"CombatType", AttributeString, 256, false},
        {"Type", AttributeString, 256, false},
        {"AreaRadius", AttributeFloat, 4, false},
        {"AreaDPS", AttributeFloat, 4, false},
        {"AreaDuration", AttributeFloat, 4, false},
    }},
    {24, "EnemyProjectile", {}},
    {25, "StatusEffect", {
        {"Immunity", AttributeUnsigned, 4, false},
        {"ParalyseFactor", AttributeFloat, 4, false},
    }},
    {26, "Combat", {
        {"FxEntity", AttributeString, 256, false},
        {"TurnWhenFlinch", AttributeUnsigned, 4, false},
        {"Health", AttributeFloat, 4, false},
        {"Radius", AttributeFloat, 4, false},
        {"YCenter", AttributeFloat, 4, false},
        {"Tolerance", AttributeFloat, 4, false},
        {"CombatType", AttributeString, 256, false},
        {"Heat", AttributeAny, 4, false},
        {"LungeOffset", AttributeFloat, 4, false},
        {"IsLungeTarget", AttributeAny, 1, false},
        {"GuardDivision", AttributeFloat, 4, false},
        {"Vulnerability", AttributeString, 256, false},
        {"SinkTime", AttributeFloat, 4, false},
        {"SinkSpeed", AttributeFloat, 4, false},
        {"DeathTimer", AttributeFloat, 4, false},
    }},
    {27, "Shield", {
        {"Health", AttributeFloat, 4, false},
        {"GuardDivision", AttributeFloat, 4, false},
    }},
    {28, "Reflector", {
        {"Radius", AttributeFloat, 4, false},
        {"DamageAmplify", AttributeFloat, 4, false},
    }},
    {29, "Steering", {
        {"RotationLock", AttributeUnsigned, 4, false},
    }},
    {30, "RandomSpline", {}},
    {31, "SquirrelWrap", {
        {"FileName", AttributeString, 256, false},
        {"GlobalVar_Name", AttributeString, 16388, true},
        {"GlobalVar_Val", AttributeString, 16388, true},
    }},
    {32, "Cinematic", {
        {"Pivot Name", AttributeString, 256, false},
        {"Player Name", AttributeString, 256, false},
    }},
    {33, "Subtitles", {}},
    {34, "Fade", {}},
    {35, "CameraShake", {}},
    {36, "KinematicBody", {
        {"Mass", AttributeFloat, 4, false},
        {"Friction", AttributeFloat, 4, false},
        {"Restitution", AttributeFloat, 4, false},
        {"MovingStaticBody", AttributeAny, 1, false},
        {"CollisionLayerEnvironment", AttributeAny, 1, false},
        {"CollisionLayerEnemy", AttributeAny, 1, false},
        {"CollisionLayer0", AttributeAny, 1, false},
        {"CollisionLayer1", AttributeAny, 1, false},
        {"CollisionLayer2", AttributeAny, 1, false},
        {"StaticDodgeable", AttributeAny, 1, false},
        {"JumpDodgeable", AttributeAny, 1, false},
        {"UseHeightMap", AttributeAny, 1, false},
    }},
    {37, "ColliderSphere", {
        {"Radius", AttributeFloat, 4, false},
        {"Offset", AttributeVector3, 12, false},
    }},
    {38, "ColliderPlane", {
        {"V0", AttributeVector3, 12, false},
        {"V1", AttributeVector3, 12, false},
        {"V2", AttributeVector3, 12, false},
    }},
    {39, "ColliderOBB", {
        {"HalfDim", AttributeVector3, 12, false},
    }},
    {40, "ParentedPlane", {
        {"V0", AttributeVector3, 12, false},
        {"V1", AttributeVector3, 12, false},
        {"V2", AttributeVector3, 12, false},
    }},
    {41, "AnimTreeRemote", {}},
    {42, "InteractiveUIButton", {
        {"RollOverMaterial", AttributeString, 256, false},
        {"PressedMaterial", AttributeString, 256, false},
        {"RollOutMaterial", AttributeString, 256, false},
    }},
    {43, "UISlider", {
        {"RightLimit", AttributeFloat, 4, false},
    }},
    {44, "FrameEvent", {
        {"CameraShake_Time", AttributeFloat, 260, true},
        {"CameraShake_AnimationId", AttributeUnsigned, 260, true},
        {"CameraShake_Magnitude", AttributeFloat, 260, true},
        {"CameraShake_Duration", AttributeFloat, 260, true},
        {"ModelVisible_Time", AttributeFloat, 260, true},
        {"ModelVisible_AnimationId", AttributeUnsigned, 260, true},
        {"ModelVisible_ChildId", AttributeUnsigned, 260, true},
        {"ModelVisible_Visibility", AttributeUnsigned, 260, true},
        {"Particle_Time", AttributeFloat, 260, true},
        {"Particle_AnimationId", AttributeUnsigned, 260, true},
        {"Particle_Enable", AttributeBool, 260, true},
        {"Particle_EntityId", AttributeUnsigned, 260, true},
        {"Sound_Time", AttributeFloat, 260, true},
        {"Sound_AnimationId", AttributeUnsigned, 260, true},
        {"Sound_EntityId", AttributeUnsigned, 260, true},
        {"Sound_Name", AttributeString, 16388, true},
    }},
    {45, "SoundAreaEmitter", {
        {"Active", AttributeAny, 1, false},
        {"MinHeardDistance", AttributeFloat, 4, false},
        {"MaxHeardDistance", AttributeFloat, 4, false},
        {"MinPlayInterval", AttributeFloat, 4, false},
        {"MaxPlayInterval", AttributeFloat, 4, false},
        {"Volume", AttributeFloat, 260, true},
        {"FilePath", AttributeString, 16388, true},
    }},
    {46, "Orb", {
        {"DetectRange", AttributeFloat, 4, false},
        {"CollectRange", AttributeFloat, 4, false},
        {"Speed", AttributeFloat, 4, false},
        {"Health", AttributeFloat, 4, false},
        {"Mana", AttributeFloat, 4, false},
        {"LandHeight", AttributeFloat, 4, false},
        {"PopOutDirection", AttributeVector3, 12, false},
        {"PopOutDuration", AttributeFloat, 4, false},
    }},
    {47, "Spawner", {
        {"Spawners_Probability", AttributeFloat, 260, true},
        {"Spawners_Name", AttributeString, 16388, true},
    }},
    {48, "SpawnerList", {
        {"Entity_Types", AttributeString, 16388, true},
        {"Probability", AttributeFloat, 260, true},
    }},
    {49, "AnimationTransition", {
        {"Transitions_Node", AttributeString, 16388, true},
        {"Transitions_Initial", AttributeUnsigned, 260, true},
    }},
    {50, "SplineFollower", {}},
    {51, "Spline", {}},
    {52, "LaylaStaff", {}},
    {53, "RegenFountain", {
        {"RegenMask", AttributeUnsigned, 4, false},
        {"HealRadius", AttributeFloat, 4, false},
        {"RegenRate", AttributeFloat, 4, false},
    }},
    {54, "SpiritCursor", {
        {"PlayerName", AttributeString, 256, false},
        {"State", AttributeUnsigned, 4, false},
    }},
    {55, "Boss1", {
        {"Boss Speed", AttributeFloat, 4, false},
        {"Boss Turn Rate", AttributeFloat, 4, false},
        {"Boss lockon angle", AttributeFloat, 4, false},
        {"Boss Melee Dist", AttributeFloat, 4, false},
        {"Boss Smash Ani Time", AttributeFloat, 4, false},
        {"Boss Smash Atk Time", AttributeFloat, 4, false},
        {"Boss Smash Atk Dmg", AttributeFloat, 4, false},
        {"Boss Smash Offset", AttributeFloat, 4, false},
        {"Boss Smash Radius", AttributeFloat, 4, false},
        {"Boss Smash Vul", AttributeFloat, 4, false},
        {"Boss Smash Vul End", AttributeFloat, 4, false},
        {"Boss Smash Wait", AttributeFloat, 4, false},
        {"Boss Smash Recov Time", AttributeFloat, 4, false},
        {"Boss Entangle Stun Time", AttributeFloat, 4, false},
        {"Boss Break Ani Time", AttributeFloat, 4, false},
        {"Boss Leg Break Ani Time", AttributeFloat, 4, false},
        {"Boss Entangle Buff", AttributeFloat, 4, false},
        {"Boss Entangle Sync", AttributeFloat, 4, false},
        {"Boss Heavy Prob", AttributeFloat, 4, false},
        {"Boss Heavy Ani Time", AttributeFloat, 4, false},
        {"Boss Heavy Ani Offset Time", AttributeFloat, 4, false},
        {"Boss Heavy Atk Time", AttributeFloat, 4, false},
        {"Boss Heavy Atk Dmg", AttributeFloat, 4, false},
        {"Boss Heavy Angle Offset", AttributeFloat, 4, false},
        {"Boss Heavy Angle", AttributeFloat, 4, false},
        {"Boss Heavy Range", AttributeFloat, 4, false},
        {"Boss Stomp Prob", AttributeFloat, 4, false},
        {"Boss Stomp Ani Time", AttributeFloat, 4, false},
        {"Boss Stomp Atk Time", AttributeFloat, 4, false},
        {"Boss Stomp Dmg", AttributeFloat, 4, false},
        {"Boss Stomp Atk Offset", AttributeFloat, 4, false},
        {"Boss Stomp Radius", AttributeFloat, 4, false},
        {"Boss Throw Interval", AttributeFloat, 4, false},
        {"Boss Throw Prob", AttributeFloat, 4, false},
        {"Boss Throw Dist", AttributeFloat, 4, false},
        {"Boss Throw Spawn Time", AttributeFloat, 4, false},
        {"Boss Throw Pickup Time", AttributeFloat, 4, false},
        {"Boss Throw Hold Time", AttributeFloat, 4, false},
        {"Boss Throw ani Time", AttributeFloat, 4, false},
        {"Boss Thrown Time", AttributeFloat, 4, false},
        {"Boss Flinch Time", AttributeFloat, 4, false},
        {"Boss Throw Dmg", AttributeFloat, 4, false},
        {"Boss Roar Spawn Time", AttributeFloat, 4, false},
        {"Boss Spawn Max Heat", AttributeAny, 4, false},
        {"Boss Roar Prob", AttributeFloat, 4, false},
        {"Boss Roar Time", AttributeFloat, 4, false},
        {"Boss BattleStance Time", AttributeFloat, 4, false},
        {"Boss Post Attack Time", AttributeFloat, 4, false},
        {"Boss Flinch Red Color", AttributeFloat, 4, false},
        {"Boss Flinch Green Color", AttributeFloat, 4, false},
        {"Boss Flinch Blue Color", AttributeFloat, 4, false},
        {"Boss Flinch Color Dur", AttributeFloat, 4, false},
        {"Boss Flinch Anim Dur", AttributeFloat, 4, false},
        {"Boss Awaken Time", AttributeFloat, 4, false},
        {"Boss Wave Count", AttributeAny, 1, false},
        {"Boss Wave Time", AttributeFloat, 4, false},
        {"Boss Wave Dist", AttributeFloat, 4, false},
        {"Boss Wave Start Time", AttributeFloat, 4, false},
        {"Boss Wave Wait Time", AttributeFloat, 4, false},
        {"Boss Wave End Time", AttributeFloat, 4, false},
        {"Boss Wave Height", AttributeFloat, 4, false},
        {"Boss Wave Radius", AttributeFloat, 4, false},
        {"Boss Wave Dmg", AttributeFloat, 4, false},
        {"Boss Wave Random Rotation Z", AttributeFloat, 4, false},
        {"Boss Wave Random Rotation X", AttributeFloat, 4, false},
        {"Boss Wave Random Size min", AttributeFloat, 4, false},
        {"Boss Wave Random Size max", AttributeFloat, 4, false},
        {"Boss Wave height factor", AttributeFloat, 4, false},
        {"Boss Turn Tolerance", AttributeFloat, 4, false},
        {"Boss Falling Vul Time", AttributeFloat, 4, false},
        {"Boss Falling Time", AttributeFloat, 4, false},
        {"Boss Flounding Time", AttributeFloat, 4, false},
        {"Boss Recovery Time", AttributeFloat, 4, false},
        {"Boss Leg Wait Time", AttributeFloat, 4, false},
        {"EntangleHintName", AttributeString, 256, false},
        {"SlashHintName", AttributeString, 256, false},
    }},
    {56, "Thrundle", {
        {"Total Sweep Time", AttributeFloat, 4, false},
    }},
    {57, "Boulder", {
        {"Parent ID", AttributeUnsigned, 4, false},
        {"Throw Time", AttributeFloat, 4, false},
        {"Target Time", AttributeFloat, 4, false},
        {"Death Time", AttributeFloat, 4, false},
        {"Gravity", AttributeFloat, 4, false},
        {"Health Drop", AttributeAny, 1, false},
        {"Mana Drop", AttributeAny, 1, false},
        {"RotateSpeed", AttributeFloat, 4, false},
        {"Radius", AttributeFloat, 4, false},
        {"Attack Damage", AttributeFloat, 4, false},
        {"Attack Radius", AttributeFloat, 4, false},
        {"Minimum Throw force", AttributeFloat, 4, false},
    }},
    {58, "Flocking", {
        {"Enable", AttributeUnsigned, 4, false},
        {"OffsetY", AttributeFloat, 4, false},
        {"GoalName", AttributeString, 256, false},
        {"Speed", AttributeFloat, 4, false},
        {"SteerFactor", AttributeFloat, 4, false},
        {"RollFactor", AttributeFloat, 4, false},
        {"GoalFactor", AttributeFloat, 4, false},
        {"CohesionFactor", AttributeFloat, 4, false},
        {"CohesionRadius", AttributeFloat, 4, false},
        {"AlignmentFactor", AttributeFloat, 4, false},
        {"AlignmentRadius", AttributeFloat, 4, false},
        {"SeparationFactor", AttributeFloat, 4, false},
        {"SeparationRadius", AttributeFloat, 4, false},
    }},
    {59, "JumpableEntity", {
        {"NoJump", AttributeAny, 1, false},
        {"JumpTriggerDuration", AttributeFloat, 4, false},
        {"JumpForce", AttributeFloat, 4, false},
        {"JumpOffForce", AttributeFloat, 4, false},
    }},
    {60, "AreaEffect", {
        {"AreaRadius", AttributeFloat, 4, false},
        {"AreaDuration", AttributeFloat, 4, false},
        {"AreaDamagePerSec", AttributeFloat, 4, false},
        {"AreaEffect", AttributeUnsigned, 4, false},
        {"AreaComType", AttributeUnsigned, 4, false},
    }},
    {61, "Javelin", {
        {"TargetDirection", AttributeVector3, 12, false},
        {"Speed", AttributeFloat, 4, false},
        {"LifeTime", AttributeFloat, 4, false},
        {"Damage", AttributeFloat, 4, false},
        {"SourceHandle", AttributeUnsigned, 4, false},
    }},
    {62, "EffectSet", {}},
    {63, "MovingPlatform", {
        {"Duration", AttributeFloat, 4, false},
        {"Interval", AttributeFloat, 4, false},
        {"EndPos", AttributeVector3, 12, false},
        {"Alive", AttributeUnsigned, 4, false},
        {"StopAtTarget", AttributeUnsigned, 4, false},
    }},
    {64, "PlatformSides", {
        {"Thickness", AttributeFloat, 4, false},
    }},
    {65, "Charger", {
        {"IsMounted", AttributeBool, 4, false},
    }},
    {66, "CustomState", {
        {"StateNames", AttributeString, 16388, true},
    }},
    {67, "UndergroundWall", {
        {"Active", AttributeAny, 1, false},
        {"Duration", AttributeFloat, 4, false},
        {"Depth", AttributeFloat, 4, false},
        {"ShakeChild", AttributeAny, 1, false},
    }},
    {68, "ChainLightning", {
        {"Speed", AttributeFloat, 4, false},
        {"ArriveThreshold", AttributeFloat, 4, false},
        {"TargetEntityIndex", AttributeUnsigned, 4, false},
    }},
    {69, "PillarBridge", {
        {"EntangleDuration", AttributeFloat, 4, false},
        {"TargetPos", AttributeVector3, 12, false},
        {"TargetRotation", AttributeVector3, 12, false},
    }},
    {70, "MasterController", {
        {"LandSpawnerName", AttributeString, 256, false},
        {"WaterSpawnerName", AttributeString, 256, false},
        {"LandSpawns", AttributeString, 16388, true},
        {"WaterSpawns", AttributeString, 16388, true},
    }},
    {71, "Spike", {
        {"StartTime", AttributeFloat, 4, false},
        {"WaitTime", AttributeFloat, 4, false},
        {"EndTime", AttributeFloat, 4, false},
        {"RaiseHeight", AttributeFloat, 4, false},
        {"Dmg", AttributeFloat, 4, false},
        {"Radius", AttributeFloat, 4, false},
    }},
    {72, "Boss1Head", {
        {"DamageMultiplier", AttributeFloat, 4, false},
        {"Dist", AttributeFloat, 4, false},
    }},
    {73, "WroggitSpit", {
        {"Damage", AttributeFloat, 4, false},
        {"TargetPos", AttributeVector3, 12, false},
        {"SourceEntityIndex", AttributeUnsigned, 4, false},
        {"TargetEntityIndex", AttributeUnsigned, 4, false},
        {"TargetType", AttributeUnsigned, 4, false},
    }},
    {74, "WroggitSpitReflector", {
        {"Radius", AttributeFloat, 4, false},
        {"DamageAmplify", AttributeFloat, 4, false},
    }},
    {75, "PressurePlateInteractor", {
        {"Size", AttributeVector3, 12, false},
        {"EntangleHintName", AttributeString, 256, false},
        {"SlashHintName", AttributeString, 256, false},
    }},
    {76, "PressurePlateGrouper", {
        {"PressurePlates", AttributeString, 16388, true},
        {"EventEntity", AttributeString, 256, false},
        {"InverseEventEntity", AttributeString, 256, false},
    }},
    {77, "DiscSwitch", {
        {"InnerRingState", AttributeAny, 1, false},
        {"OuterRingState", AttributeAny, 1, false},
    }},
    {78, "TimeTrigger", {
        {"Time", AttributeFloat, 4, false},
        {"Repeat", AttributeBool, 4, false},
        {"StartAutomatically", AttributeBool, 4, false},
    }},
    {79, "BigDoor", {
        {"Active", AttributeAny, 1, false},
        {"Duration", AttributeFloat, 4, false},
        {"Depth", AttributeFloat, 4, false},
        {"ShakeChild", AttributeAny, 1, false},
    }},
    {80, "Oscillator", {
        {"Start", AttributeVector3, 12, false},
        {"End", AttributeVector3, 12, false},
        {"Period", AttributeFloat, 4, false},
    }},
    {81, "SwampQueen", {
        {"Phase_Idle", AttributeFloat, 260, true},
        {"Phase_SubIdle", AttributeFloat, 260, true},
        {"Phase_AttackCount", AttributeUnsigned, 260, true},
        {"Phase_Time", AttributeFloat, 260, true},
        {"Phase_HP", AttributeFloat, 260, true},
        {"ScriptEntity", AttributeString, 256, false},
    }},
    {82, "LeaperEgg", {
        {"LaunchSource", AttributeVector3, 12, false},
        {"LaunchDestination", AttributeVector3, 12, false},
    }},
    {83, "RockRain", {
        {"Position", AttributeVector3, 12, false},
    }},
    {84, "ToxicMoth", {}},
    {85, "SwampQueenSpike", {
        {"Delay", AttributeFloat, 4, false},
        {"Damage", AttributeFloat, 4, false},
    }},
    {86, "BonusStats", {
        {"Duration", AttributeFloat, 4, false},
        {"BonusMask", AttributeUnsigned, 4, false},
        {"MinBonus", AttributeFloat, 4, false},
        {"MaxBonus", AttributeFloat, 4, false},
        {"BonusDivisor", AttributeFloat, 4, false},
        {"HintName", AttributeString, 256, false},
    }},
    {87, "SwampQueenCamera", {}},
    {88, "ActivateSwampQueenCamera", {}},
    {89, "DeactivateSwampQueenCamera", {}},
    {90, "UICursor", {}},
    {91, "SkipCine", {}},
    {92, "TranslationDriver", {
        {"Enable", AttributeUnsigned, 4, false},
        {"GoalPosition", AttributeVector3, 12, false},
        {"EndTime", AttributeFloat, 4, false},
        {"InterType", AttributeUnsigned, 4, false},
    }},
    {93, "UIBarFamilyController", {
        {"InitiallyVisible", AttributeBool, 4, false},
    }},
    {94, "UIHowToPlayFamilyController", {}},
    {95, "UICreditsFamilyController", {}},
    {96, "UIOptionFamilyController", {}},
    {97, "UISureQuitFamilyController", {}},
    {98, "UISureQuitReturnFamilyController", {
        {"MenuLevel", AttributeString, 256, false},
    }},
    {99, "UISureRestartFamilyController", {}},
    {100, "UIPauseMenuFamilyController", {}},
    {101, "UIMainMenuFamilyController", {
        {"FirstLevel", AttributeString, 256, false},
    }},
    {102, "UISplashFamilyController", {
        {"HealthyLevel", AttributeString, 256, false},
        {"UnhealthyLevel", AttributeString, 256, false},
        {"SwampLevel", AttributeString, 256, false},
        {"Timer", AttributeFloat, 4, false},
    }},
    {103, "UIBossController", {}},
    {104, "UITutorialController", {}},
    {105, "GestureTutor", {}},
    {106, "UIOverlayInteractIcon", {
        {"TargetName", AttributeString, 256, false},
        {"TrackerName", AttributeString, 256, false},
        {"VisibleRange", AttributeFloat, 4, false},
        {"Enabled", AttributeBool, 4, false},
    }},
    {107, "UISureNewFamilyController", {}},
    {108, "GameData", {}},
    {109, "DeferredShading", {
        {"AmbientColor", AttributeColor, 16, false},
    }},
    {110, "PointLight", {
        {"Color", AttributeColor, 16, false},
        {"Radius", AttributeFloat, 4, false},
        {"Enabled", AttributeBool, 4, false},
    }},
    {111, "DirectionalLight", {
        {"Direction", AttributeVector3, 12, false},
        {"Color", AttributeColor, 16, false},
    }},
    {112, "BoxLight", {
        {"Color", AttributeColor, 16, false},
        {"FadeDistance", AttributeFloat, 4, false},
        {"Enabled", AttributeBool, 4, false},
    }},
    {113, "PerspectiveProjector", {
        {"Color", AttributeColor, 16, false},
        {"Near", AttributeFloat, 4, false},
        {"Far", AttributeFloat, 4, false},
        {"FovY", AttributeFloat, 4, false},
        {"TextureFile", AttributeString, 256, false},
        {"Enabled", AttributeBool, 4, false},
    }},
    {114, "LuminanceControl", {
        {"Color", AttributeColor, 16, false},
        {"Modifier", AttributeColor, 16, false},
        {"ConstantGroup", AttributeUnsigned, 4, false},
        {"ShaderOffset", AttributeUnsigned, 4, false},
        {"AllowsModifiers", AttributeUnsigned, 4, false},
    }},
    {115, "ShadowSource", {
        {"ShadowMapResolution", AttributeUnsigned, 4, false},
    }},
    {116, "ShadowCaster", {}},
    {117, "Lightning", {
        {"Subdivision", AttributeUnsigned, 4, false},
        {"JitterInterval", AttributeFloat, 4, false},
        {"Color", AttributeColor, 16, false},
        {"MaterialFile", AttributeString, 256, false},
        {"ControlPoints", AttributeVector3, 772, true},
        {"JitterRadius", AttributeFloat, 260, true},
        {"Thickness", AttributeFloat, 260, true},
    }},
    {118, "LightningSpell", {}},
    {119, "Water", {
        {"Velocity0", AttributeVector2, 8, false},
        {"Velocity1", AttributeVector2, 8, false},
    }},
    {120, "DissolveEffect", {
        {"Amount", AttributeFloat, 4, false},
        {"ShaderOffset", AttributeUnsigned, 4, false},
    }},
    {121, "CorruptionEffect", {
        {"Velocity", AttributeVector2, 8, false},
        {"WebVelocity", AttributeVector2, 8, false},
        {"Radius", AttributeFloat, 4, false},
    }},
    {122, "LightRay", {
        {"Velocity", AttributeVector2, 8, false},
    }},
    {123, "SpawnBubble", {
        {"BubbleSize", AttributeUnsigned, 4, false},
    }},
    {124, "Fog", {
        {"Velocity", AttributeVector2, 8, false},
        {"DistanceRange", AttributeVector2, 8, false},
        {"Color", AttributeColor, 16, false},
        {"DistanceFalloff", AttributeFloat, 4, false},
        {"PerturbScale", AttributeFloat, 4, false},
        {"HeightRange", AttributeVector2, 8, false},
        {"HeightFalloff", AttributeFloat, 4, false},
        {"PlaneHeight", AttributeFloat, 4, false},
        {"FogScale", AttributeFloat, 4, false},
    }},
    {125, "LuminanceFader", {
        {"InitialModifier", AttributeColor, 16, false},
        {"TargetModifier", AttributeColor, 16, false},
        {"FadeDuration", AttributeFloat, 4, false},
        {"Active", AttributeUnsigned, 4, false},
    }},
    {126, "TriggerList", {
        {"Targets_Name", AttributeString, 16388, true},
        {"Targets_Component", AttributeString, 16388, true},
    }},
    {127, "OBBTrigger", {
        {"TrackerName", AttributeString, 256, false},
        {"Size", AttributeVector3, 12, false},
        {"Repeat", AttributeBool, 4, false},
        {"Enabled", AttributeBool, 4, false},
    }},
    {128, "PressurePlateTrigger", {
        {"Size", AttributeVector3, 12, false},
        {"Enabled", AttributeBool, 4, false},
        {"Target", AttributeString, 256, false},
        {"IsPressColor", AttributeColor, 16, false},
    }},
    {129, "CombatTrigger", {
        {"MeleeReactive", AttributeUnsigned, 4, false},
        {"SlashReactive", AttributeUnsigned, 4, false},
        {"LightningReactive", AttributeUnsigned, 4, false},
        {"ChainLightningReactive", AttributeUnsigned, 4, false},
        {"EntangleReactive", AttributeUnsigned, 4, false},
        {"Toggles", AttributeUnsigned, 4, false},
        {"Enabled", AttributeUnsigned, 4, false},
        {"TimeDelay", AttributeFloat, 4, false},
    }},
    {130, "TriggerControl", {
        {"Trigger_Name", AttributeString, 16388, true},
    }},
    };
    // Returned by reference, so the caller walks the one static list and no copy of its many rows
    // is made.
    return layouts;
}

// Walks the expected layouts and holds each registered table against its own in two ways. Row by
// row it compares name, type, size, array flag and offset; for the whole it compares the count and
// the total size. It uses EXPECT throughout, so one wrong attribute does not hide the others and a
// single run lists the differences of all the types. For Transform the rows must lie at 0, 12 and
// 24, and the record must be 36 bytes long.
TEST(AttributeTablesTest, EveryRegistrationHasTheNameTypeSizeArrayFlagAndPlaceOfItsRecordLayout) {
    for (const RecordLayout& layout : RecordLayouts()) {
        // Adds the type to each failure in this round of the loop. The attribute's name would not
        // be enough: UndergroundWall and BigDoor have the same four rows, and "Radius" or
        // "Enabled" occurs in many types.
        SCOPED_TRACE(testing::Message() << layout.system << " (" << layout.typeId << ")");
        // Needs only the type id. The test builds no world and no component, so what it reads is
        // the registration itself and not the values of some entity.
        const AttributeTable& table = EntitySystem::GetAttributeTable(layout.typeId);
        // Catches an attribute too many or too few, which the row loop can't do alone because it
        // stops at the shorter list. For a type listed without attributes, this and the size check
        // at the end are the whole test. It does not end the round: the rows that both sides have
        // are still compared, which helps to find where the lists part.
        EXPECT_EQ(table.Count(), layout.attributes.size());
        // The shorter of the two lengths, so that neither list is read past its end when the
        // counts differ. With three rows expected and two registered, the loop compares two and
        // leaves the third to the checks of count and size. The template argument is written out
        // because std::min needs both values in one type, and size() gives a wider one on many
        // platforms.
        const unsigned rows = std::min<unsigned>(table.Count(), unsigned(layout.attributes.size()));
        // The place where the next attribute should begin. It starts at 0, so the first attribute
        // has to lie at the very start of the record with nothing before it.
        unsigned offset = 0;
        // Pairs the two lists by position and does not search by name. An attribute left out in
        // the middle therefore makes the later rows fail as well, and the first failing row is the
        // one to look at. If Transform were registered without its rotation, row 1 would hold
        // "Scale" against "Rotation".
        for (unsigned i = 0; i < rows; ++i) {
            // The index is below the table's count by the choice of rows above, so the pointer is
            // asked for only at places the table has.
            const Attribute& got = *table.At(i);
            const AttributeRow& want = layout.attributes[i];
            // Uses the expected name and not the registered one, so a failure points to the row in
            // the list above even if the registered name is the thing that is wrong.
            SCOPED_TRACE(want.name);
            // The only check of the five that notices two like neighbours changing places. If
            // Rotation and Scale of Transform were swapped, type, size, flag and offset would all
            // still agree, and rotations would be read as scales.
            EXPECT_EQ(got.name, want.name);
            // Needed beside the size because several types are equally long: float, unsigned and
            // bool values all take 4 bytes. "Repeat", for example, is an unsigned in Jukebox and a
            // bool in TimeTrigger, and their sizes alone would not tell them apart.
            EXPECT_EQ(got.type, want.type);
            // Finds the attribute whose width is wrong, while the offset check shows the damage in
            // the rows after it. It matters most for AttributeAny, where the type code says
            // nothing about the width.
            EXPECT_EQ(got.size, want.size);
            // Checked by itself, since the flag is a separate value in the registration: an array
            // could be registered with the right type and size and still be marked as a single
            // value.
            EXPECT_EQ(got.isArray, want.isArray);
            // Holds the record to a packed layout, with no padding between attributes. In Model
            // the path takes bytes 0 to 255, "RenderLayer" is the one byte at 256, and "Visible"
            // has to begin at 257, though it is four bytes long and 257 is not a multiple of four.
            // A table that rounded offsets up to the usual alignment would put it at 260 and fail
            // here.
            EXPECT_EQ(got.offset, offset);
            // Adds the expected size and not the registered one, so the sum stays true to the
            // record after a mismatch. Were "RenderLayer" of Model registered with 4 bytes and the
            // next attribute placed after it, "Visible" would lie at 260 against the 257 expected
            // here. Adding the registered size would give 260 on both sides and hide the shift.
            offset += want.size;
        }
        // Summed afresh because the offset above covers only the rows that were compared. If
        // "Visible" were missing from Model's registration, the offset would stop at 256 + 1 =
        // 257, while the full record is 261 bytes.
        unsigned recordSize = 0;
        // Goes over all the expected rows, whatever the registered count is. A type without
        // attributes skips the loop and keeps the sum at 0.
        for (const AttributeRow& row : layout.attributes) {
            // Array rows count with their full size. For Lightning the sum is 4 + 4 + 16 + 256 +
            // 772 + 260 + 260 = 1572, though it has only seven attributes.
            recordSize += row.size;
        }
        // Compares the size the table itself reports, which the row checks don't touch. It also
        // covers the end of the record: the offsets show where each attribute begins, but bytes
        // added after the last one would change only this total. UndergroundWall, with its rows at
        // 0, 1, 5 and 9, has to come to 10 and not to a rounded 12.
        EXPECT_EQ(table.Size(), recordSize);
    }
}

}  // namespace
}  // namespace Quillmoor
