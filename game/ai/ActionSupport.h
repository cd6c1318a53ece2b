// What the enemy action nodes share: the named entity of the owner's world, the owner's
// components looked up by kind, the steering stop, the comparison by operator code and its
// name table, and a probe that asks whether a short ground-plane segment crosses a tile
// wall. The probe is one program-long body and sphere, so it is not reentrant: update thread
// only, like every node.
#pragma once

#include <cstdint>
#include <string>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntityHandle.h"
#include "game/ai/PropertySerializable.h"

namespace Talvek {
class World;
}

namespace Quillmoor {

class CombatSystem;

namespace ActionSupport {

// The entity of that name in the owner's world, or an empty handle (also without a world).
Talvek::EntityHandle NamedEntity(const Talvek::EntityHandle& owner, const std::string& name);

// The combat system of the entity's world (the one named "Combat"), or null.
CombatSystem* Combat(const Talvek::EntityHandle& entity);

// Stops the entity's steering when it has one.
void StopSteering(const Talvek::EntityHandle& entity);

// "<" 0, "<=" 1, "==" 2, "!=" 3, ">=" 4, ">" 5; filled while the library loads.
NameTable& CompareOperatorTable();
// a op b for an operator code; a code outside 0..5 compares as "<".
bool Compare(int32_t code, float a, float b);

// True when a sphere of radius 1/32 swept on the ground plane from (from.x, from.z) by
// (displacement.x, displacement.z) meets a tile wall.
bool CrossesWall(const Talvek::Vector3& from, const Talvek::Vector3& displacement);

}  // namespace ActionSupport
}  // namespace Quillmoor
