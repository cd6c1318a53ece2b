// The component-type names and ids of the engine's systems, 0 to 17, in this fixed order.
// Concept and world files store these ids, so the order is part of their format. Ids from 18
// on belong to the library that registers them: it hands its name list and table to
// GameFactory::RegisterUserSystems at start-up. The tables are built during static
// initialisation and only read afterwards.
#pragma once

#include <string>

#include "engine/foundation/templates/HashTable.h"

namespace Talvek {

// Component-type ids of the engine's systems by name.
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
