/*
 * Gives the swamp enemies lookups, sounds, strikes and summons that do nothing or return an empty
 * result when the world, a system, an emitter or a concept is absent. The free functions keep no
 * state, and those given a world look their system up on each call. Summon works in a fixed order:
 * the constructor makes the instance, the writes go into it, and Create queues it last.
 */
#include "game/enemies/SwampSupport.h"

#include "engine/audio/SoundEmitterSystem.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Math.h"
#include "engine/world/ConceptModifier.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatNames.h"
#include "game/combat/CombatSystem.h"
#include "game/player/LaylaSystem.h"

namespace Quillmoor::Swamp {

LaylaHandle Player(Talvek::World* world) {
    auto* layla = world != nullptr ? static_cast<LaylaSystem*>(world->SystemByType(LaylaSystem::Id)) : nullptr;
    if (layla == nullptr) {
        return {};
    }
    auto it = layla->ActiveComponentIterator();
    // Only the first active component is tried: if it has no record, the result is empty even when
    // a later one has one.
    if (!it.Valid() || !layla->HasRecord(*it)) {
        return {};
    }
    return LaylaHandle(layla, layla->ComponentHandle(*it));
}

Talvek::TransformHandle PlayerTransform(Talvek::World* world) {
    // The entity's own transform, so that it is found before the player component has
    // initialised (while the world still wakes its components).
    auto* layla = world != nullptr ? static_cast<LaylaSystem*>(world->SystemByType(LaylaSystem::Id)) : nullptr;
    // ListEnd makes an iterator that is not valid, so the one test below covers both a missing
    // system and a system with no active component.
    const auto it = layla != nullptr ? layla->ActiveComponentIterator() : Talvek::EntitySystem::ComponentIterator(nullptr, Talvek::EntitySystem::ListEnd);
    return it.Valid() ? (layla->ComponentEntity(*it)).Get<Talvek::TransformHandle>() : Talvek::TransformHandle();
}

void PlayVariant(Talvek::SoundEmitterHandle& emitter, const char* base, int low, int high) {
    const int n = Talvek::Math::Random(low, high);
    if (emitter.Exists()) {
        emitter.Play(std::string(base) + std::to_string(n), -1.0f);
    }
}

void Play(Talvek::SoundEmitterHandle& emitter, const char* name) {
    if (emitter.Exists()) {
        emitter.Play(name, -1.0f);
    }
}

bool StrikePlayerSide(Talvek::World* world, const Talvek::EntityHandle& source, const Talvek::Vector3& centre,
                      float radius, float damage) {
    auto* combat = world != nullptr ? static_cast<CombatSystem*>(world->SystemByType(CombatSystem::Id)) : nullptr;
    if (combat == nullptr) {
        return false;
    }
    CircularAttackEvent strike;
    strike.factionMask = CombatFaction::PLAYER;
    strike.damage = damage;
    strike.attackKind = AttackKind::Flying;
    strike.source = source;
    strike.givesMana = false;
    strike.radius = radius;
    // Height is dropped: the circle lies in the x-z plane.
    strike.centre = Talvek::Vector2(centre.x, centre.z);
    strike.Fire(*combat);
    return strike.TestTargets(*combat);
}

Summon::Summon(Talvek::World* world, const char* concept_)
    : world_(world), instance_(world != nullptr ? world->CreateConceptInstance(concept_) : nullptr) {}

// The value arrives as an untyped pointer, so the T of Set must be the attribute's stored type:
// passing 1 for a float attribute would hand over an int's bytes.
void Summon::set_(unsigned typeId, const char* name, const void* value) {
    if (instance_ != nullptr) {
        Talvek::ConceptModifier(instance_).SetAttribute(typeId, name, value);
    }
}

void Summon::Create() {
    if (instance_ != nullptr) {
        world_->CreateEntity(instance_, Talvek::EntityHandle::None);
    }
}

void GapLog::Warn(const std::string& entity, const std::string& what) {
    // The newline keeps the two parts apart, so that ("a", "bc") and ("ab", "c") stay different
    // keys.
    if (seen_.insert(entity + '\n' + what).second) {
        Talvek::Log::Warning("entity \"%s\": %s", entity.c_str(), what.c_str());
    }
}

}  // namespace Quillmoor::Swamp
