// The entity system of component type "BoxLight": one BoxLight per component, made when
// the component awakes and linked into the LightManager. Every frame the entity's world
// matrix, "Color", "FadeDistance" and "Enabled" are copied into the light (a new light is on
// until then). An entity without a Transform has its light switched off, with a warning.
// Threads: updates on the update thread; component hooks where the world runs them.
#pragma once

#include <vector>

#include "engine/foundation/math/Color.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class BoxLight;

class BoxLightSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::BoxLight;

    static inline const Talvek::Color defaultColor_{0.5f, 0.5f, 0.5f, 1};
    static inline const float defaultFadeDistance_ = 0.2f;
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
    void copy_(unsigned index, bool withEnabled);

    std::vector<Talvek::Color> color_;
    std::vector<float> fadeDistance_;
    std::vector<uint32_t> enabled_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<BoxLight*> light_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
