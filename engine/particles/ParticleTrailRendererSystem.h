// The entity system of trail-renderer components (type 8). At wake a component starts
// loading its material and hands its entity's particle-system component a delegate that,
// when that component initialises, creates a ParticleTrailRenderer with the component's
// material, trail length (kept at 5 unless above 1), convergence interval, Tangent flag and
// layer, and attaches it. The particle system owns the renderer; the Renderer column keeps a
// plain pointer. Threads: the hooks where the world runs its awake and init passes; the
// handle on the update thread (its material change is loaded on the main thread at the next
// handshake).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/particles/ParticleTrailRenderer.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"

namespace Talvek {

class ParticleTrailRendererSystem : public EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::ParticleTrailRenderer;
    using MaterialHandle = ParticleTrailRenderer::MaterialHandle;

    static ParticleTrailRenderer* const defaultRenderer_;
    static const FixedString defaultMaterialFile_;
    static const MaterialHandle defaultMaterial_;
    static const uint32_t defaultTrailLength_;
    static const float defaultConvergenceInterval_;
    static const uint32_t defaultTangent_;
    static const uint32_t defaultRenderLayer_;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    bool Init() override;
    // Starts the material load and sets the entity's particle-system InitRenderer; a
    // component without a particle system on its entity is ignored (logged).
    void AwakeComponent(unsigned* component) override;

private:
    friend class ParticleTrailRendererHandle;
    friend class ParticleRendererWiring;

    static void createRenderer_(void* record, void*);

    std::vector<ParticleTrailRenderer*> renderer_;
    std::vector<FixedString> materialFile_;
    std::vector<MaterialHandle> material_;
    std::vector<uint32_t> trailLength_;
    std::vector<float> convergenceInterval_;
    std::vector<uint32_t> tangent_;
    std::vector<uint32_t> renderLayer_;

    static const bool attributesRegistered_;
};

// A trail-renderer component: the system and the component's stable index pointer. The
// setters write the column only, except MaterialFile.
class ParticleTrailRendererHandle {
public:
    using SystemType = ParticleTrailRendererSystem;
    using MaterialHandle = ParticleTrailRendererSystem::MaterialHandle;

    ParticleTrailRendererHandle() = default;
    ParticleTrailRendererHandle(ParticleTrailRendererSystem* system, unsigned* component)
        : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    unsigned* Component() const { return component_; }
    EntityHandle ParentEntity() const { return system_->ComponentEntity(*component_); }

    TALVEK_COLUMN_ACCESSORS(ParticleTrailRenderer*, Renderer, renderer_)
    TALVEK_COLUMN_ACCESSORS(MaterialHandle, Material, material_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, TrailLength, trailLength_)
    TALVEK_COLUMN_ACCESSORS(float, ConvergenceInterval, convergenceInterval_)
    TALVEK_COLUMN_ACCESSORS(unsigned, Tangent, tangent_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, RenderLayer, renderLayer_)
    const FixedString& MaterialFile() const { return system_->materialFile_[*component_]; }
    // Writes the column now; at the next handshake the file, when it exists and is not a
    // folder, is loaded and becomes the Material column and the live renderer's material.
    void MaterialFile(const FixedString& file);

private:
    ParticleTrailRendererSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Talvek
