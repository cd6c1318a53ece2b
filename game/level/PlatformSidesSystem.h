// The entity system of component type "PlatformSides": four wall planes hanging down along
// the rim of a platform's floor plane, built once when the component initialises from the
// entity's ColliderPlane corners and hung on its kinematic body, so they travel with it and
// keep walkers from sliding off. Each side runs 0.01 inside one edge, from "Thickness" − 0.125
// below the floor (above it when negative) down to 0.625 below it; the reduced "Thickness"
// is written back. The physics world owns the planes (the body's plane list removes them).
// Threads: the hooks where the world adds components. No per-frame work.
#pragma once

#include <vector>

#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class ColliderPlane;

class PlatformSidesSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::PlatformSides;
    static constexpr float ThicknessOffset = 0.125f;
    static constexpr float Drop = 0.625f;
    static constexpr float Inset = 0.01f;

    static inline const float defaultThickness_ = 0.0f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Builds the four sides; an entity without a body or a floor plane gets none (logged).
    void InitComponent(unsigned* component) override;

    // The side planes of a component index (null before init or when none were built).
    ColliderPlane* Side(unsigned index, unsigned side) const { return side_[side][index]; }
    float Thickness(unsigned index) const { return thickness_[index]; }

private:
    std::vector<float> thickness_;
    std::vector<ColliderPlane*> side_[4];

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
