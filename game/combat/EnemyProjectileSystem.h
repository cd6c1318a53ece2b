// The entity system of component type "EnemyProjectile": a short fuse on an entity that ends
// in a small blast against the player's side and the neutrals, after which the entity goes.
// It moves nothing; a body or a parent carries the entity. Rows come only from concept data
// and keep the values they are made with (the system has no attributes). Update thread only.
#pragma once

#include <vector>

#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class EnemyProjectileSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::EnemyProjectile;
    // The side mask of the blast: the player and the neutrals, never the enemies.
    static constexpr uint32_t BLAST_FACTIONS = 5;

    static inline const float defaultFuse_ = 1.0f;
    static inline const float defaultDamage_ = 1.0f;
    static inline const float defaultRadius_ = 0.5f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;

    // Seconds left on a component's fuse.
    float Fuse(unsigned index) const { return fuse_[index]; }

private:
    // Phase 2: burns the fuses; a spent one blasts where its entity stands and removes it.
    void update_(float dt);

    std::vector<float> fuse_;
    std::vector<float> damage_;
    std::vector<float> radius_;
};

}  // namespace Quillmoor
