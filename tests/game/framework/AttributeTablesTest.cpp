// The packed records of concept and world files as the data formats lay them out: every
// component type's attributes by name, type code, packed size and array flag, in the order of
// the record. The rows are the formats' own tables, held against what each system registers,
// so that a value registered in another size (a 4-byte flag where the record keeps a byte)
// shows here and not as a shifted field in a stored file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/world/Attribute.h"
#include "engine/world/EntitySystem.h"

namespace Quillmoor {
namespace {

using namespace Talvek;

struct AttributeRow {
    const char* name;
    AttributeType type;
    unsigned size;
    bool isArray;
};

struct RecordLayout {
    unsigned typeId;
    const char* system;   // for the messages
    std::vector<AttributeRow> attributes;
};

const std::vector<RecordLayout>& RecordLayouts() {
    static const std::vector<RecordLayout> layouts = {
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
    {16, "AnimTree", {
        {"AnimTreePath", AttributeString, 256, false},
    }},
    {17, "VideoClip", {
        {"VideoLocation", AttributeString, 256, false},
        {"MaterialLocation", AttributeString, 256, false},
    }},
    {20, "BehaviorTree", {
        {"Path", AttributeString, 256, false},
    }},
    {22, "Entangle", {
        {"StartTime", AttributeFloat, 4, false},
        {"EndTime", AttributeFloat, 4, false},
        {"Duration", AttributeFloat, 4, false},
        {"Entity", AttributeAny, 4, false},
        {"AutoDelete", AttributeAny, 1, false},
    }},
    {27, "Shield", {
        {"Health", AttributeFloat, 4, false},
        {"GuardDivision", AttributeFloat, 4, false},
    }},
    {28, "Reflector", {
        {"Radius", AttributeFloat, 4, false},
        {"DamageAmplify", AttributeFloat, 4, false},
    }},
    {31, "SquirrelWrap", {
        {"FileName", AttributeString, 256, false},
        {"GlobalVar_Name", AttributeString, 16388, true},
        {"GlobalVar_Val", AttributeString, 16388, true},
    }},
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
    {49, "AnimationTransition", {
        {"Transitions_Node", AttributeString, 16388, true},
        {"Transitions_Initial", AttributeUnsigned, 260, true},
    }},
    {53, "RegenFountain", {
        {"RegenMask", AttributeUnsigned, 4, false},
        {"HealRadius", AttributeFloat, 4, false},
        {"RegenRate", AttributeFloat, 4, false},
    }},
    {54, "SpiritCursor", {
        {"PlayerName", AttributeString, 256, false},
        {"State", AttributeUnsigned, 4, false},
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
    {86, "BonusStats", {
        {"Duration", AttributeFloat, 4, false},
        {"BonusMask", AttributeUnsigned, 4, false},
        {"MinBonus", AttributeFloat, 4, false},
        {"MaxBonus", AttributeFloat, 4, false},
        {"BonusDivisor", AttributeFloat, 4, false},
        {"HintName", AttributeString, 256, false},
    }},
    {92, "TranslationDriver", {
        {"Enable", AttributeUnsigned, 4, false},
        {"GoalPosition", AttributeVector3, 12, false},
        {"EndTime", AttributeFloat, 4, false},
        {"InterType", AttributeUnsigned, 4, false},
    }},
    {93, "UIBarFamilyController", {
        {"InitiallyVisible", AttributeBool, 4, false},
    }},
    {98, "UISureQuitReturnFamilyController", {
        {"MenuLevel", AttributeString, 256, false},
    }},
    {101, "UIMainMenuFamilyController", {
        {"FirstLevel", AttributeString, 256, false},
    }},
    {102, "UISplashFamilyController", {
        {"HealthyLevel", AttributeString, 256, false},
        {"UnhealthyLevel", AttributeString, 256, false},
        {"SwampLevel", AttributeString, 256, false},
        {"Timer", AttributeFloat, 4, false},
    }},
    {106, "UIOverlayInteractIcon", {
        {"TargetName", AttributeString, 256, false},
        {"TrackerName", AttributeString, 256, false},
        {"VisibleRange", AttributeFloat, 4, false},
        {"Enabled", AttributeBool, 4, false},
    }},
    {109, "DeferredShading", {
        {"AmbientColor", AttributeColor, 16, false},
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
    {117, "Lightning", {
        {"Subdivision", AttributeUnsigned, 4, false},
        {"JitterInterval", AttributeFloat, 4, false},
        {"Color", AttributeColor, 16, false},
        {"MaterialFile", AttributeString, 256, false},
        {"ControlPoints", AttributeVector3, 772, true},
        {"JitterRadius", AttributeFloat, 260, true},
        {"Thickness", AttributeFloat, 260, true},
    }},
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
    return layouts;
}

TEST(AttributeTablesTest, EveryRegistrationHasTheNameTypeSizeArrayFlagAndPlaceOfItsRecordLayout) {
    for (const RecordLayout& layout : RecordLayouts()) {
        SCOPED_TRACE(testing::Message() << layout.system << " (" << layout.typeId << ")");
        const AttributeTable& table = EntitySystem::GetAttributeTable(layout.typeId);
        ASSERT_EQ(table.Count(), layout.attributes.size());
        unsigned offset = 0;
        for (unsigned i = 0; i < table.Count(); ++i) {
            const Attribute& got = *table.At(i);
            const AttributeRow& want = layout.attributes[i];
            SCOPED_TRACE(want.name);
            EXPECT_EQ(got.name, want.name);
            EXPECT_EQ(got.type, want.type);
            EXPECT_EQ(got.size, want.size);
            EXPECT_EQ(got.isArray, want.isArray);
            EXPECT_EQ(got.offset, offset);
            offset += want.size;
        }
        EXPECT_EQ(table.Size(), offset);
    }
}

}  // namespace
}  // namespace Quillmoor
