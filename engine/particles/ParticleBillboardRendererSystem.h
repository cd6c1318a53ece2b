// The entity system of billboard-renderer components (type 7). At wake a component starts
// loading its material and hands its entity's particle-system component a delegate that,
// when that component initialises, creates a ParticleBillboardRenderer facing the main
// camera of that moment, with the component's material and layer, and attaches it. The
// particle system owns the renderer; the Renderer column keeps a plain pointer.
// Threads: the hooks where the world runs its awake and init passes; the handle on the
// update thread (its material change is loaded on the main thread at the next handshake).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/particles/ParticleBillboardRenderer.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"

namespace Talvek {

class ParticleBillboardRendererSystem : public EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::ParticleBillboardRenderer;
    using MaterialHandle = ParticleBillboardRenderer::MaterialHandle;

    static ParticleBillboardRenderer* const defaultRenderer_;
    static const FixedString defaultMaterialFile_;
    static const MaterialHandle defaultMaterial_;
    static const uint32_t defaultRenderLayer_;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    bool Init() override;
    // Starts the material load and sets the entity's particle-system InitRenderer; a
    // component without a particle system on its entity is ignored (logged).
    void AwakeComponent(unsigned* component) override;

private:
    friend class ParticleBillboardRendererHandle;
    friend class ParticleRendererWiring;

    static void createRenderer_(void* record, void*);

    std::vector<ParticleBillboardRenderer*> renderer_;
    std::vector<FixedString> materialFile_;
    std::vector<MaterialHandle> material_;
    std::vector<uint32_t> renderLayer_;

    static const bool attributesRegistered_;
};

// A billboard-renderer component: the system and the component's stable index pointer. The
// setters write the column only, except MaterialFile.
class ParticleBillboardRendererHandle {
public:
    using SystemType = ParticleBillboardRendererSystem;
    using MaterialHandle = ParticleBillboardRendererSystem::MaterialHandle;

    ParticleBillboardRendererHandle() = default;
    ParticleBillboardRendererHandle(ParticleBillboardRendererSystem* system, unsigned* component)
        : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    unsigned* Component() const { return component_; }
    EntityHandle ParentEntity() const { return system_->ComponentEntity(*component_); }

    TALVEK_COLUMN_ACCESSORS(ParticleBillboardRenderer*, Renderer, renderer_)
    TALVEK_COLUMN_ACCESSORS(MaterialHandle, Material, material_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, RenderLayer, renderLayer_)
    const FixedString& MaterialFile() const { return system_->materialFile_[*component_]; }
    // Writes the column now; at the next handshake the file, when it exists and is not a
    // folder, is loaded and becomes the Material column and the live renderer's material.
    void MaterialFile(const FixedString& file);

private:
    ParticleBillboardRendererSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Talvek
