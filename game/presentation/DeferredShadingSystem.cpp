/*
 * Connects a camera entity to the light manager and clears the targets that deferred lighting
 * uses. InitComponent gives the manager this component's camera and ambient colour; Update
 * refreshes the ambient colour each frame and schedules ClearGBuffer at the seam, then queues the
 * manager's publish. The manager is one shared instance with one current camera, so several
 * components compete for it and the latest to be initialised wins.
 */
#include "game/presentation/DeferredShadingSystem.h"

#include "engine/foundation/core/Log.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/ComponentLookup.h"
#include "game/presentation/LightManager.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar deferredShadingRegistrar(DeferredShadingSystem::Id, &DeferredShadingSystem::Create);

// The clear colours of group 0's targets (albedo, depth, normal, luminance), then group 1's.
const Talvek::Color gBufferClear[] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0}, {0, 0, 0, 0}};
const Talvek::Color forwardClear{0, 0, 0, 0};
}  // namespace

const bool DeferredShadingSystem::attributesRegistered_ = [] {
    using S = DeferredShadingSystem;
    RegisterAttribute<S, Talvek::Color, &S::ambientColor_, &defaultAmbientColor_>("AmbientColor");
    return true;
}();

Talvek::EntitySystem* DeferredShadingSystem::Create() { return new DeferredShadingSystem; }

bool DeferredShadingSystem::Init() {
    RegisterColumn<&defaultAmbientColor_>(ambientColor_);
    RegisterColumn<nullptr>(camera_);
    return PostInit();
}

bool DeferredShadingSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<DeferredShadingSystem, &DeferredShadingSystem::Update>(this));
    return true;
}

Talvek::Camera* DeferredShadingSystem::cameraOf_(unsigned index) const {
    const auto camera = ComponentEntity(index).Get<Talvek::CameraHandle>();
    return camera.Exists() ? camera.GraphicsCamera() : nullptr;
}

void DeferredShadingSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    Talvek::Camera* camera = cameraOf_(i);
    // Remembered so that DeinitComponent can tell whether the manager's camera is the one set
    // here.
    camera_[i] = camera;
    if (camera == nullptr) {
        Talvek::Log::Warning("DeferredShading of entity \"%s\" has no camera: nothing is lit through it",
                     ComponentEntity(i).Name().c_str());
        return;
    }
    LightManager& manager = LightManager::Instance();
    manager.Camera(camera);
    manager.Ambient(ambientColor_[i]);
}

void DeferredShadingSystem::DeinitComponent(unsigned* component) {
    const unsigned i = *component;
    LightManager& manager = LightManager::Instance();
    // If A and then B were initialised, the manager holds B's camera, and removing A must not take
    // it away. Removing B leaves the manager with no camera; A's is not put back.
    if (camera_[i] != nullptr && manager.Camera() == camera_[i]) {
        manager.Camera(nullptr);
    }
    camera_[i] = nullptr;
}

void DeferredShadingSystem::Update(float) {
    LightManager& manager = LightManager::Instance();
    const auto clear =
        Talvek::SyncPoint::Function::FromMethod<DeferredShadingSystem, &DeferredShadingSystem::ClearGBuffer>(this);
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        // With several active components the last one visited sets the ambient colour.
        manager.Ambient(ambientColor_[*it]);
        // The clear gets the component's handle instead of its row number, and ClearGBuffer reads
        // the row from it when it runs.
        LightManager::AtSeam(World(), clear, ComponentHandle(*it));
    }
    manager.QueuePublish(World());
}

void DeferredShadingSystem::ClearGBuffer(void* component) {
    const unsigned i = *static_cast<unsigned*>(component);
    Talvek::Camera* camera = cameraOf_(i);
    // Group 0 must exist before it is asked for its targets; a camera without any gets no clear at
    // all, the graphics system's own included.
    if (camera == nullptr || camera->MRTGroupCount() == 0 || camera->RenderTargets(0).empty()) {
        return;
    }
    // Without a factory or graphics system only this clear is skipped; the camera's targets below
    // are still cleared.
    if (Talvek::GameFactory* factory = Talvek::FactoryOf(World()); factory != nullptr && factory->GraphicsSystem()) {
        factory->GraphicsSystem()->Clear(Talvek::Color(0, 0, 0, 1), true);
    }
    const auto& gBuffer = camera->RenderTargets(0);
    // Stops at the shorter of the two lists: three targets use the first three colours, and a
    // fifth target would be left uncleared.
    for (unsigned t = 0; t < gBuffer.size() && t < std::size(gBufferClear); ++t) {
        gBuffer[t]->Clear(gBufferClear[t], true);
    }
    // The forward target is optional, and a null one is skipped.
    if (Talvek::RenderTarget* forward = camera->RenderTarget(0, 1)) {
        forward->Clear(forwardClear, true);
    }
}

}  // namespace Quillmoor
