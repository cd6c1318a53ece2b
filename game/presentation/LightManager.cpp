/*
 * Carries the deferred lighting's shared state from the update thread to the draw. Systems change
 * lights and the ambient colour and ask for a publish; Publish then copies those values into the
 * ones drawing reads. RenderLights refreshes the matrices from the lit camera and walks the list.
 * The static helpers give lights and passes a common way to pick caches, test a material and bind
 * a target.
 */
#include "game/presentation/LightManager.h"

#include "engine/app/Game.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/resources/Material.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"

namespace Quillmoor {

LightManager& LightManager::Instance() {
    // Destroyed at exit: the destructor unlinks the lights still listed, which their systems own.
    static LightManager manager;
    return manager;
}

void LightManager::AddLight(Light* light) { lights_.PushBack(light); }

void LightManager::RemoveLight(Light* light) {
    if (light->next_ != nullptr && light->prev_ != nullptr) {
        lights_.Remove(light);
    }
}

void LightManager::RenderLights() {
    if (camera_ == nullptr) {
        return;
    }
    // Must precede the Lighting pass's shadow step, which reads the inverse later in the same
    // Render. Without a camera both matrices keep their old values.
    viewProjection_ = camera_->Projection() * camera_->View();
    inverseViewProjection_ = viewProjection_.Inversed();
    for (Light* light : lights_) {
        // Tests the published flag, since the update thread may be writing the live one meanwhile.
        if (light->DrawnEnabled()) {
            light->Render();
        }
    }
}

void LightManager::Publish() {
    for (Light* light : lights_) {
        light->Publish();
    }
    drawnAmbient_ = ambient_;
    publishQueued_ = false;
}

void LightManager::QueuePublish(const Talvek::World* world) {
    if (publishQueued_) {
        return;
    }
    // Set before AtSeam, which may run Publish before it returns. Set afterwards, the flag would
    // stay true and block later requests.
    publishQueued_ = true;
    const auto publish = Talvek::SyncPoint::Function::FromFunction<&LightManager::publishAt_>();
    AtSeam(world, publish, this);
}

void LightManager::publishAt_(void* manager) { static_cast<LightManager*>(manager)->Publish(); }

Talvek::RenderTarget* LightManager::Target(unsigned index, unsigned group) const {
    return camera_ != nullptr ? camera_->RenderTarget(index, group) : nullptr;
}

Talvek::MaterialCache* LightManager::Materials() const {
    return materials_ != nullptr ? materials_ : Talvek::Game::Instance().MaterialCache();
}

Talvek::MaterialCache* LightManager::MaterialsOf(const Talvek::GameFactory* factory) {
    return factory != nullptr && factory->MaterialCache() != nullptr ? factory->MaterialCache()
                                                                       : Instance().Materials();
}

Talvek::ModelCache* LightManager::ModelsOf(const Talvek::GameFactory* factory) {
    return factory != nullptr && factory->ModelCache() != nullptr ? factory->ModelCache()
                                                                    : Talvek::Game::Instance().ModelCache();
}

bool LightManager::Ready(const Talvek::MaterialCache::Handle& material) {
    Talvek::Material* loaded = material.Loaded() ? material.Get() : nullptr;
    // The order matters: the pass count is known to be above zero before Shader(0) is asked for.
    return loaded != nullptr && loaded->PassCount() > 0 && loaded->Shader(0).Loaded() &&
           loaded->Shader(0).Get() != nullptr;
}

void LightManager::Bind(Talvek::Material* material, unsigned sampler, Talvek::RenderTarget* target) {
    if (material == nullptr || target == nullptr || material->PassCount() == 0 ||
        sampler >= material->PassByIndex(0).Samplers().size()) {
        // The sampler keeps the target it had, so passing null does not clear a binding.
        return;
    }
    material->PassByIndex(0).SamplerByIndex(sampler).RenderTarget(target);
}

void LightManager::AtSeam(const Talvek::World* world, const Talvek::SyncPoint::Function& call, void* data) {
    Talvek::SyncPoint* sync = world != nullptr && world->FactoryPtr() != nullptr ? world->FactoryPtr()->SyncPoint()
                                                                                 : nullptr;
    if (sync != nullptr) {
        sync->AddDeferredCall(call, data, 0);
    } else {
        call(data);
    }
}

}  // namespace Quillmoor
