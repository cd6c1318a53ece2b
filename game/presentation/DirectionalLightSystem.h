// The entity system of component type "DirectionalLight": one DirectionalLight per
// component, made when the component is initialised and linked into the LightManager; every
// frame its "Direction" and "Color" are copied into the light. It is always on.
// Threads: updates on the update thread; component hooks where the world runs them.
#pragma once

#include <vector>

#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class DirectionalLight;

class DirectionalLightSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::DirectionalLight;

    static inline const Talvek::Vector3 defaultDirection_{0, -1, 0};
    static inline const Talvek::Color defaultColor_{1, 1, 1, 1};

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Makes the light, lists it, starts its loads and copies the values.
    void InitComponent(unsigned* component) override;
    // Unloads, unlists and deletes the light.
    void DeinitComponent(unsigned* component) override;

    // Phase 3: the values copied into the lights.
    void Update(float dt);

private:
    friend class DirectionalLightHandle;
    void copy_(unsigned index);

    std::vector<Talvek::Vector3> direction_;
    std::vector<Talvek::Color> color_;
    std::vector<DirectionalLight*> light_;

    static const bool attributesRegistered_;
};

// A DirectionalLight component: the system and the component's stable index pointer.
class DirectionalLightHandle {
public:
    using SystemType = DirectionalLightSystem;

    DirectionalLightHandle() = default;
    DirectionalLightHandle(DirectionalLightSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    // "Direction" (the shadow fit points its camera along it).
    TALVEK_COLUMN_ACCESSORS(Talvek::Vector3, Direction, direction_)
    // The light object (null outside the component's life).
    DirectionalLight* Light() const { return system_->light_[*component_]; }

private:
    DirectionalLightSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
