/*
 * Registers the billboard-renderer component type, its file attributes and its columns, and builds
 * the renderer late. AwakeComponent only passes createRenderer_ on; that callback runs once the
 * particle system can take a renderer and copies the column values of that moment into it. From
 * then on the renderer holds its own copies, and renderer_ points at it.
 */
#include "engine/particles/ParticleBillboardRendererSystem.h"

#include "engine/particles/ParticleRendererWiring.h"
#include "engine/particles/ParticleWiring.h"

namespace Talvek {

ParticleBillboardRenderer* const ParticleBillboardRendererSystem::defaultRenderer_ = nullptr;
const FixedString ParticleBillboardRendererSystem::defaultMaterialFile_("Materials/Default.mat.bin");
const ParticleBillboardRendererSystem::MaterialHandle ParticleBillboardRendererSystem::defaultMaterial_;
const uint32_t ParticleBillboardRendererSystem::defaultRenderLayer_ = 1;

namespace {
const SystemRegistrar billboardRegistrar(ParticleBillboardRendererSystem::Id, &ParticleBillboardRendererSystem::Create);
using S = ParticleBillboardRendererSystem;
constexpr const char* WHAT = "billboard renderer";
}  // namespace

// The attribute order fixes the packed record (260 bytes) of concept and world files.
const bool ParticleBillboardRendererSystem::attributesRegistered_ = [] {
    RegisterAttribute<S, FixedString, &S::materialFile_, &defaultMaterialFile_>("MaterialFile");
    RegisterAttribute<S, unsigned, &S::renderLayer_, &defaultRenderLayer_>("RenderLayer");
    return true;
}();

EntitySystem* ParticleBillboardRendererSystem::Create() { return new ParticleBillboardRendererSystem; }

bool ParticleBillboardRendererSystem::Init() {
    // The renderer and the material handle have columns but no attribute: both come about at run
    // time, while files supply only MaterialFile and RenderLayer.
    RegisterColumn<&defaultRenderer_>(renderer_);
    RegisterColumn<&defaultMaterialFile_>(materialFile_);
    RegisterColumn<&defaultMaterial_>(material_);
    RegisterColumn<&defaultRenderLayer_>(renderLayer_);
    return PostInit();
}

void ParticleBillboardRendererSystem::AwakeComponent(unsigned* component) {
    ParticleRendererWiring::Awake(*this, component, &createRenderer_, WHAT);
}

void ParticleBillboardRendererSystem::createRenderer_(void* record, void*) {
    const auto& wiring = *static_cast<ParticleWiring::Record*>(record);
    ParticleSystem* target = ParticleWiring::Target(wiring, WHAT);
    // Returning before the allocation leaves no renderer without an owner, and the column keeps
    // its value.
    if (target == nullptr) {
        return;
    }
    auto* system = static_cast<S*>(wiring.system);
    // The index is read through the pointer now, not at wake, so a value changed in between is
    // followed.
    const unsigned i = *wiring.component;
    auto* renderer = new ParticleBillboardRenderer;
    renderer->Camera(ParticleRendererWiring::MainCamera());
    renderer->GraphicsSystem(ParticleRendererWiring::Graphics(*system));
    renderer->Material(system->material_[i]);
    // The column has 32 bits and the renderer 8, so only the low byte counts: 257 becomes layer 1.
    renderer->RenderLayer(static_cast<uint8_t>(system->renderLayer_[i] & 0xFF));
    ParticleSystemAttachment::Renderer(*target, renderer);
    system->renderer_[i] = renderer;
}

void ParticleBillboardRendererHandle::MaterialFile(const FixedString& file) {
    // The file name changes at once, but material_ keeps its old handle until the queued change is
    // applied.
    system_->materialFile_[*component_] = file;
    ParticleRendererWiring::QueueMaterialChange(*system_, component_, file, &ParticleRendererWiring::ApplyMaterial<S>);
}

}  // namespace Talvek
