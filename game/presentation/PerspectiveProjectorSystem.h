// The entity system of component type "PerspectiveProjector": one ProjectorLight per
// component, projecting "TextureFile" (loaded through the world's texture cache when the
// component awakes, kept for the component's life) through a frustum of "FovY" degrees,
// aspect 4/3 whatever the screen, from "Near" to "Far" along the entity's forward axis.
// Every frame the entity's world matrix, "Color" and "Enabled" reach the light. An entity
// without a Transform has its light switched off, with a warning.
// Threads: updates on the update thread; component hooks where the world runs them.
#pragma once

#include <vector>

#include "engine/foundation/math/Color.h"
#include "engine/graphics/resources/TextureCache.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/FixedString.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class ProjectorLight;

class PerspectiveProjectorSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::PerspectiveProjector;
    // Every projector's aspect ratio; no attribute sets it.
    static constexpr float Aspect = 4.0f / 3.0f;

    static inline const Talvek::Color defaultColor_{1, 1, 1, 1};
    static inline const float defaultNear_ = 0.01f;
    static inline const float defaultFar_ = 10.0f;
    static inline const float defaultFovY_ = 30.0f;
    static inline const Talvek::FixedString defaultTextureFile_{"Textures/DefaultTexture.dds"};
    static inline const bool defaultEnabled_ = true;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    void AwakeComponent(unsigned* component) override;
    void DeinitComponent(unsigned* component) override;

    // Phase 3: the values copied into the lights.
    void Update(float dt);

    // The projector's view-projection: perspective (FovY, 4/3, Near, Far) times the affine
    // inverse of the entity's world matrix.
    Talvek::Matrix Projection(unsigned index) const;

private:
    void copy_(unsigned index);

    std::vector<Talvek::Color> color_;
    std::vector<float> near_;
    std::vector<float> far_;
    std::vector<float> fovY_;
    std::vector<Talvek::FixedString> textureFile_;
    std::vector<uint32_t> enabled_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<Talvek::TextureCache::Handle> texture_;
    std::vector<ProjectorLight*> light_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
