// The entity system of component type "Reflector": lets the player bat a javelin back with
// the staff. It sits on a javelin's entity; the player's swing hands its event to
// ReflectProjectiles, and every reflector the swing reaches turns its javelin, once, back at
// the enemy that threw it: faster, harder, now meeting enemy bodies and hurting enemies. A
// reflector with nothing to turn (no javelin, or no thrower left) goes with its entity.
// No per-frame work. Update thread only; the hooks run where the world adds components.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/combat/JavelinSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/physics/KinematicBodySystem.h"

namespace Quillmoor {

class CombatEventBase;

class ReflectorSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Reflector;
    static constexpr float REFLECTED_LIFETIME = 5.0f;
    static constexpr float SPEED_FACTOR = 1.5f;

    static inline const float defaultRadius_ = 0.0f;
    static inline const float defaultDamageAmplify_ = 2.0f;
    static inline const uint8_t defaultUsed_ = 0;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Finds the entity's javelin and, by its "SourceHandle", the thrower's transform and body.
    void InitComponent(unsigned* component) override;

    // Turns every unused javelin the event reaches (CombatEventBase::ReachesEntity with the
    // reflector's "Radius") back at its thrower; destroys a reached reflector that has nothing
    // to turn. Events other than cones reach nothing.
    void ReflectProjectiles(CombatEventBase& event);

    // Whether the reflector of that index has turned its javelin.
    bool Used(unsigned index) const { return used_[index] != 0; }

private:
    // Sends the row's javelin at the thrower; false when there is nothing to send it at.
    bool turn_(unsigned index);

    std::vector<JavelinHandle> javelin_;
    std::vector<Talvek::TransformHandle> throwerTransform_;
    std::vector<KinematicBodyHandle> throwerBody_;
    std::vector<float> radius_;
    std::vector<float> damageAmplify_;
    std::vector<uint8_t> used_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
