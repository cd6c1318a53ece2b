// The entity system of component type "Fog": the fog settings of the camera on the same
// entity. At awake it looks for the "Fog" pass in that camera's chain; a component that found
// one scrolls its perturbation by "Velocity" every frame and has its values copied into the
// pass at the seam. The copy looks the pass up again by name in the camera's current chain,
// so a chain rebuilt or a camera gone after awake is never written through a stale pointer.
// Threads: updates on the update thread; the copy at the seam (main thread); hooks where the
// world runs them.
#pragma once

#include <vector>

#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Vector2.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class Fog;

class FogSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Fog;

    static inline const Talvek::Vector2 defaultVelocity_{0.1f, 0.1f};
    static inline const Talvek::Vector2 defaultDistanceRange_{0.1f, 10};
    static inline const Talvek::Color defaultColor_{1, 1, 1, 0};
    static inline const float defaultDistanceFalloff_ = 4.0f;
    static inline const float defaultPerturbScale_ = 0.2f;
    static inline const Talvek::Vector2 defaultHeightRange_{0, 3};
    static inline const float defaultHeightFalloff_ = 1.0f;
    static inline const float defaultPlaneHeight_ = 1.0f;
    static inline const float defaultFogScale_ = 0.1f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Finds the "Fog" pass of the entity's camera; without a camera or such a pass the
    // component does nothing.
    void AwakeComponent(unsigned* component) override;
    // Phase 3: scrolls each working component's offset and queues its copy for the seam.
    void Update(float dt);
    // Copies one component's values into its camera's current "Fog" pass, if it has one
    // (the argument is the component's index pointer).
    void CopyToPass(void* component);

    // The accumulated scroll and the pass found at awake (null when none), of a component.
    const Talvek::Vector2& Offset(unsigned index) const { return offset_[index]; }
    const Fog* PassFoundAtAwake(unsigned index) const { return fogPass_[index]; }

private:
    Fog* currentPass_(unsigned index) const;

    std::vector<Talvek::Vector2> velocity_;
    std::vector<Talvek::Vector2> distanceRange_;
    std::vector<Talvek::Color> color_;
    std::vector<float> distanceFalloff_;
    std::vector<float> perturbScale_;
    std::vector<Talvek::Vector2> heightRange_;
    std::vector<float> heightFalloff_;
    std::vector<float> planeHeight_;
    std::vector<float> fogScale_;
    std::vector<Fog*> fogPass_;   // only tells whether the component works; never dereferenced
    std::vector<Talvek::Vector2> offset_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
