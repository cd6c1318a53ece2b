// The entity system of component type "Orb": health and mana pick-ups. An orb pops out along
// "PopOutDirection" at its speed (drawn from 1 to 3 when it is initialised; the concept's
// "Speed" is not used) for "PopOutDuration" seconds, then flies at twice that speed toward the
// entity named "Player"; within "CollectRange" it gives her its "Health" and "Mana" (each up to
// her maximum), rings, stops its particles, hides its model and removes its entity 1.5 s
// later. Orbs move their transforms directly and take no part in physics.
// Threads: the update thread; loading at the frame seam. Nothing locks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/SoundEmitterSystem.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "engine/world/EntityHandle.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class OrbSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Orb;
    static constexpr int Flying = 0, Collected = 1, Removing = 2;
    static constexpr float Linger = 1.5f;   // seconds from collection to removal

    static inline const float defaultZero_ = 0.0f;
    static inline const float defaultLandHeight_ = 0.25f;
    static inline const Talvek::Vector3 defaultPopOutDirection_{0, 0, 0};
    static inline const float defaultLinger_ = Linger;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;
    // Finds "Player", draws the speed and takes the orb's transform, model, sound emitter and
    // the particle system of its first child (each left empty when absent).
    void InitComponent(unsigned* component) override;
    // Notes again whether the orb is a root (moved through its local position).
    void ReparentComponent(unsigned* component) override;

    // Phase 2: lingering, removal, pop-out, homing and collection.
    void Update(float dt);

    float Speed(unsigned index) const { return speed_[index]; }
    int State(unsigned index) const { return state_[index]; }
    const Talvek::Vector3& Velocity(unsigned index) const { return velocity_[index]; }

private:
    // The player the orbs of this frame home on: her entity and where she stands.
    struct Homing {
        Talvek::EntityHandle player;
        bool found = false;
        Talvek::Vector3 target;
    };

    void updateOrb_(float dt, unsigned i, Homing& homing);
    void collect_(unsigned i);

    std::vector<float> detectRange_;
    std::vector<float> collectRange_;
    std::vector<float> speed_;
    std::vector<float> health_;
    std::vector<float> mana_;
    std::vector<float> landHeight_;
    std::vector<Talvek::Vector3> popOutDirection_;
    std::vector<float> popOutDuration_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<Talvek::ModelHandle> model_;
    std::vector<Talvek::EntityHandle> player_;
    std::vector<Talvek::Vector3> velocity_;
    std::vector<int32_t> state_;
    std::vector<float> linger_;
    std::vector<Talvek::SoundEmitterHandle> sound_;
    std::vector<Talvek::ParticleSystemHandle> particles_;
    std::vector<uint8_t> root_;   // no parent: the world position is the local one

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
