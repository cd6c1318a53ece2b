// The entity system of component type "ArcProjectile": a lobbed bomb or boulder. When the
// component starts it plans a ballistic arc from the entity's local position to its target
// point; every frame (phase 2) it moves the entity's transform along the arc and rolls it;
// on landing it hits what lies at the target point, leaves an "AreaEffectConcept" cloud
// there, hides its model and (a poison bomb) bursts its particles, lingers one second and
// destroys its entity. Arcs fly in local space: creators make projectiles root entities.
// Update thread only; the hooks run where the world adds components.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class ArcProjectileSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::ArcProjectile;
    // Projectile kinds by "Type".
    enum Kind : int32_t { PoisonBomb = 0, GuardianBoulder = 1 };
    static constexpr float SPIN = 360.0f;    // degrees a second about z while in flight
    static constexpr float LINGER = 1.0f;    // seconds an invisible landed projectile stays
    static constexpr unsigned BURST_SMALL = 20;
    static constexpr unsigned BURST_LARGE = 50;

    static inline const Talvek::Vector3 defaultVector_{0, 0, 0};
    static inline const float defaultSpeed_ = 1.0f;
    static inline const float defaultDamage_ = 5.0f;
    static inline const float defaultRadius_ = 1.0f;
    static inline const float defaultGravity_ = 0.5f;
    static inline const float defaultZero_ = 0.0f;
    static inline const float defaultSpin_ = SPIN;
    static inline const float defaultLinger_ = LINGER;
    static inline const uint32_t defaultMask_ = 0;
    static inline const int32_t defaultInt_ = 0;
    static inline const Talvek::FixedString defaultNone_{"none"};
    static inline const Talvek::FixedString defaultType_{"PoisonBomb"};

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Plans the arc: the side mask from "CombatType", the kind from "Type", the start, the
    // velocity, the flight time and the facing. No horizontal distance or no speed gives a
    // flight time of 0: the projectile then lands where it is on its first update.
    void InitComponent(unsigned* component) override;

    // The side mask of bar-separated faction names in any case ("player|Neutral" is 5);
    // unknown names add nothing.
    static uint32_t FactionMaskOf(const std::string& names);
    // The kind number of a "Type" name (exact case); an unknown name is a poison bomb.
    static int32_t KindOf(const std::string& name);

    // Read access for tests and tools, by component index.
    const Talvek::Vector3& Velocity(unsigned index) const { return velocity_[index]; }
    float FlightTime(unsigned index) const { return flightTime_[index]; }
    float Elapsed(unsigned index) const { return elapsed_[index]; }
    uint32_t FactionMask(unsigned index) const { return factionMask_[index]; }
    int32_t TypeIndex(unsigned index) const { return typeIndex_[index]; }
    bool Landed(unsigned index) const { return landed_[index] != 0; }

    // Phase 2: flight, landing and linger of every row.
    void Update(float dt);

private:
    void land_(unsigned index);
    void burst_(unsigned index);

    std::vector<Talvek::Vector3> targetPoint_;
    std::vector<float> speed_;
    std::vector<float> damage_;
    std::vector<float> radius_;
    std::vector<float> gravity_;
    std::vector<uint32_t> factionMask_;
    std::vector<Talvek::FixedString> impactType_;
    std::vector<Talvek::FixedString> combatType_;
    std::vector<Talvek::Vector3> velocity_;
    std::vector<Talvek::Vector3> start_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<float> elapsed_;
    std::vector<float> flightTime_;
    std::vector<float> spin_;
    std::vector<int32_t> landed_;
    std::vector<float> linger_;
    std::vector<Talvek::FixedString> type_;
    std::vector<int32_t> typeIndex_;
    std::vector<float> areaRadius_;
    std::vector<float> areaDamagePerSecond_;
    std::vector<float> areaDuration_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
