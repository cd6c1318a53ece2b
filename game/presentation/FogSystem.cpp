/*
 * Feeds per-component fog settings into the compositor pass of the entity's camera. AwakeComponent
 * decides once whether a component takes part; Update then advances its scroll offset and queues
 * CopyToPass, which does the writing. Update touches only the columns and never the pass, which
 * keeps writes to the pass at the seam, away from the update thread.
 */
#include "game/presentation/FogSystem.h"

#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/ComponentLookup.h"
#include "engine/graphics/render/CompositorChain.h"
#include "game/presentation/Fog.h"
#include "game/presentation/LightManager.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar fogRegistrar(FogSystem::Id, &FogSystem::Create);
}  // namespace

// The order fixes the packed record of concept and world files.
const bool FogSystem::attributesRegistered_ = [] {
    using S = FogSystem;
    RegisterAttribute<S, Talvek::Vector2, &S::velocity_, &defaultVelocity_>("Velocity");
    RegisterAttribute<S, Talvek::Vector2, &S::distanceRange_, &defaultDistanceRange_>("DistanceRange");
    RegisterAttribute<S, Talvek::Color, &S::color_, &defaultColor_>("Color");
    RegisterAttribute<S, float, &S::distanceFalloff_, &defaultDistanceFalloff_>("DistanceFalloff");
    RegisterAttribute<S, float, &S::perturbScale_, &defaultPerturbScale_>("PerturbScale");
    RegisterAttribute<S, Talvek::Vector2, &S::heightRange_, &defaultHeightRange_>("HeightRange");
    RegisterAttribute<S, float, &S::heightFalloff_, &defaultHeightFalloff_>("HeightFalloff");
    RegisterAttribute<S, float, &S::planeHeight_, &defaultPlaneHeight_>("PlaneHeight");
    RegisterAttribute<S, float, &S::fogScale_, &defaultFogScale_>("FogScale");
    return true;
}();

Talvek::EntitySystem* FogSystem::Create() { return new FogSystem; }

bool FogSystem::Init() {
    RegisterColumn<&defaultVelocity_>(velocity_);
    RegisterColumn<&defaultDistanceRange_>(distanceRange_);
    RegisterColumn<&defaultColor_>(color_);
    RegisterColumn<&defaultDistanceFalloff_>(distanceFalloff_);
    RegisterColumn<&defaultPerturbScale_>(perturbScale_);
    RegisterColumn<&defaultHeightRange_>(heightRange_);
    RegisterColumn<&defaultHeightFalloff_>(heightFalloff_);
    RegisterColumn<&defaultPlaneHeight_>(planeHeight_);
    RegisterColumn<&defaultFogScale_>(fogScale_);
    // The pass and the offset are working state, not attributes; AwakeComponent sets both.
    RegisterColumn<nullptr>(fogPass_);
    RegisterColumn<nullptr>(offset_);
    return PostInit();
}

bool FogSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<FogSystem, &FogSystem::Update>(this));
    return true;
}

// Walks from entity to camera to chain to pass, and a gap at any step gives null. The dynamic_cast
// also gives null when the compositor found under that name is of another type.
Fog* FogSystem::currentPass_(unsigned index) const {
    const auto camera = ComponentEntity(index).Get<Talvek::CameraHandle>();
    Talvek::Camera* graphics = camera.Exists() ? camera.GraphicsCamera() : nullptr;
    Talvek::CompositorChain* chain = graphics != nullptr ? graphics->CompositorChain() : nullptr;
    return chain != nullptr ? dynamic_cast<Fog*>(chain->GetCompositor(Fog::Name)) : nullptr;
}

void FogSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    // Looked up only here for the decision to take part, so a pass added to the chain after awake
    // does not start the component.
    fogPass_[i] = currentPass_(i);
    offset_[i] = Talvek::Vector2(0, 0);
}

void FogSystem::Update(float dt) {
    // One delegate serves all components; the argument queued with it tells them apart.
    const auto copy = Talvek::SyncPoint::Function::FromMethod<FogSystem, &FogSystem::CopyToPass>(this);
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (fogPass_[i] == nullptr) {
            continue;
        }
        // Scaling by dt ties the scroll to elapsed time, not to the frame count. With the default
        // velocity and a dt of 0.5, the offset grows by 0.05 on each axis. The sum is not wrapped.
        offset_[i] += velocity_[i] * dt;
        // The component's index pointer is queued, not its values, so the copy reads the columns
        // as they stand at the seam.
        LightManager::AtSeam(World(), copy, ComponentHandle(i));
    }
}

void FogSystem::CopyToPass(void* component) {
    const unsigned i = *static_cast<unsigned*>(component);
    Fog* pass = currentPass_(i);
    // The pass can have gone since awake; this frame's copy is then dropped, while the offset
    // keeps advancing in Update.
    if (pass == nullptr) {
        return;
    }
    // The pass receives the accumulated offset; the velocity stays in this system.
    pass->offset = offset_[i];
    pass->distanceRange = distanceRange_[i];
    // This replaces the pass's initial colour even when the attribute was left alone: the default
    // here has alpha 0, while the pass starts with alpha 1.
    pass->color = color_[i];
    pass->distanceFalloff = distanceFalloff_[i];
    pass->perturbScale = perturbScale_[i];
    pass->heightRange = heightRange_[i];
    pass->heightFalloff = heightFalloff_[i];
    pass->planeHeight = planeHeight_[i];
    pass->fogScale = fogScale_[i];
}

}  // namespace Quillmoor
