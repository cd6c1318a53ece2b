// The entity system of component type "PointLight": one PointLight per component, made when
// the component awakes and linked into the LightManager. Every frame the entity's world
// position, "Color", "Radius" and "Enabled" are copied into the light; game code may also
// switch the light itself (PointLightHandle::Light). An entity without a Transform has its
// light switched off, with a warning.
// Threads: updates on the update thread; component hooks where the world runs them.
#pragma once

#include <vector>

#include "engine/foundation/math/Color.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class PointLight;

class PointLightSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::PointLight;

    static inline const Talvek::Color defaultColor_{1, 1, 1, 1};
    static inline const float defaultRadius_ = 1.0f;
    static inline const bool defaultEnabled_ = true;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    void AwakeComponent(unsigned* component) override;
    void DeinitComponent(unsigned* component) override;

    // Phase 3: the values copied into the lights.
    void Update(float dt);

private:
    friend class PointLightHandle;
    void copy_(unsigned index);

    std::vector<Talvek::Color> color_;
    std::vector<float> radius_;
    std::vector<uint32_t> enabled_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<PointLight*> light_;

    static const bool attributesRegistered_;
};

// A PointLight component: the system and the component's stable index pointer.
class PointLightHandle {
public:
    using SystemType = PointLightSystem;

    PointLightHandle() = default;
    PointLightHandle(PointLightSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    unsigned* Component() const { return component_; }

    TALVEK_COLUMN_ACCESSORS(Talvek::Color, Color, color_)
    TALVEK_COLUMN_ACCESSORS(float, Radius, radius_)
    bool Enabled() const { return system_->enabled_[*component_] != 0; }
    void Enabled(bool enabled) { system_->enabled_[*component_] = enabled ? 1 : 0; }
    // The light object (null outside the component's life).
    PointLight* Light() const { return system_->light_[*component_]; }

private:
    PointLightSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
