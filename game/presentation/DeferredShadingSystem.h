// The entity system of component type "DeferredShading". The camera of the entity that
// carries one becomes the LightManager's lit camera, whose first MRT group is the G-buffer;
// every frame the component sets the ambient colour and has the G-buffer cleared on the main
// thread before the frame is drawn (back buffer to opaque black, albedo and luminance to 0,
// depth to 1, normal to 0.5 grey, the forward colour to 0). When the component goes, the lit
// camera it named is forgotten, so the passes draw nothing rather than read a freed camera.
// Threads: updates on the update thread; component hooks where the world runs them (main
// thread, update thread parked); the clear at the seam.
#pragma once

#include <vector>

#include "engine/foundation/math/Color.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Talvek {
class Camera;
}

namespace Quillmoor {

class DeferredShadingSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::DeferredShading;

    static inline const Talvek::Color defaultAmbientColor_{0.1f, 0.1f, 0.1f, 1.0f};

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Names the entity's camera the lit camera and takes its ambient colour; an entity
    // without a camera is logged and changes nothing.
    void InitComponent(unsigned* component) override;
    // Forgets the lit camera when it was this component's.
    void DeinitComponent(unsigned* component) override;

    // Phase 3: the ambient colour, and the G-buffer clear queued for the seam.
    void Update(float dt);
    // The G-buffer clear of one component (main thread; the argument is its index pointer).
    void ClearGBuffer(void* component);

private:
    Talvek::Camera* cameraOf_(unsigned index) const;

    std::vector<Talvek::Color> ambientColor_;
    std::vector<Talvek::Camera*> camera_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
