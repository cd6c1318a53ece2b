// What the swamp queen and her summons share: the player's transform and handle (the first
// active player component), the first active component of a system, a named concept queued
// with its attribute writes, a numbered sound variant, a strike at the player's side, and a
// log of missing scene parts that names each gap once. Update thread only.
#pragma once

#include <set>
#include <string>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntityHandle.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"

namespace Talvek {
struct ConceptData;
class SoundEmitterHandle;
}  // namespace Talvek

namespace Quillmoor {

class LaylaHandle;

namespace Swamp {

// The first active component of the world's system of that handle's type; empty without one.
template <class Handle>
Handle FirstActive(Talvek::World* world) {
    using System = typename Handle::SystemType;
    auto* system = world != nullptr ? static_cast<System*>(world->SystemByType(System::Id)) : nullptr;
    if (system == nullptr) {
        return {};
    }
    auto it = system->ActiveComponentIterator();
    return it.Valid() ? Handle(system, system->ComponentHandle(*it)) : Handle();
}

// The first active player component that has its record; empty without one.
LaylaHandle Player(Talvek::World* world);
// The transform of the entity of the first active player component; empty without one.
Talvek::TransformHandle PlayerTransform(Talvek::World* world);

// The child's handle of the component type, empty when the entity has no such child or the
// child no such component.
template <class Handle>
Handle ChildComponent(const Talvek::EntityHandle& entity, unsigned child) {
    Handle handle;
    if (entity.Exists() && child < entity.ChildCount()) {
        handle = entity.Child(child).Get<Handle>();
    }
    return handle;
}

// Plays base + n (n from Math::Random(low, high), high excluded) at the default volume; nothing
// without an emitter.
void PlayVariant(Talvek::SoundEmitterHandle& emitter, const char* base, int low, int high);
// Plays the name at the default volume; nothing without an emitter.
void Play(Talvek::SoundEmitterHandle& emitter, const char* name);

// Fires a circle at the player's side through the world's combat system and tells whether it
// reached anyone (asked after the damage); false without a combat system.
bool StrikePlayerSide(Talvek::World* world, const Talvek::EntityHandle& source, const Talvek::Vector3& centre,
                      float radius, float damage);

// An editable copy of a concept, its writes, then its queued creation as a root (it exists
// from the next handshake). A name the world has no concept of makes nothing.
class Summon {
public:
    Summon(Talvek::World* world, const char* concept_);

    bool Made() const { return instance_ != nullptr; }
    // Copies the attribute's bytes from value into the instance's component of the type.
    template <class T>
    Summon& Set(unsigned typeId, const char* name, const T& value) {
        set_(typeId, name, &value);
        return *this;
    }
    void Create();
    Talvek::ConceptData* Instance() const { return instance_; }

private:
    void set_(unsigned typeId, const char* name, const void* value);

    Talvek::World* world_;
    Talvek::ConceptData* instance_;
};

// Logs a missing part of the scene the first time a key is seen, so that a frame loop does
// not repeat it.
class GapLog {
public:
    // Logs "entity "<entity>": <what>" once per (entity, what).
    void Warn(const std::string& entity, const std::string& what);
    bool Seen(const std::string& entity, const std::string& what) const {
        return seen_.count(entity + '\n' + what) != 0;
    }

private:
    std::set<std::string> seen_;
};

}  // namespace Swamp
}  // namespace Quillmoor
