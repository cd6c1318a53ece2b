/*
 * Ties each component to a light object that it creates at init and disposes of at deinit. Values
 * flow one way: attributes fill the columns, Update copies the columns into the light, and a
 * queued publish makes them the values drawn. The light pointer sits in a column beside the
 * attributes, so one index reaches all three.
 */
#include "game/presentation/DirectionalLightSystem.h"

#include "engine/graphics/render/ComponentLookup.h"
#include "game/presentation/DirectionalLight.h"
#include "game/presentation/LightManager.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar directionalRegistrar(DirectionalLightSystem::Id, &DirectionalLightSystem::Create);
}  // namespace

const bool DirectionalLightSystem::attributesRegistered_ = [] {
    using S = DirectionalLightSystem;
    RegisterAttribute<S, Talvek::Vector3, &S::direction_, &defaultDirection_>("Direction");
    RegisterAttribute<S, Talvek::Color, &S::color_, &defaultColor_>("Color");
    return true;
}();

Talvek::EntitySystem* DirectionalLightSystem::Create() { return new DirectionalLightSystem; }

bool DirectionalLightSystem::Init() {
    RegisterColumn<&defaultDirection_>(direction_);
    RegisterColumn<&defaultColor_>(color_);
    // The light column has no default value to register, because InitComponent fills it for each
    // component.
    RegisterColumn<nullptr>(light_);
    return PostInit();
}

bool DirectionalLightSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<DirectionalLightSystem, &DirectionalLightSystem::Update>(this));
    return true;
}

void DirectionalLightSystem::copy_(unsigned index) {
    light_[index]->Direction(direction_[index]);
    light_[index]->Colour(color_[index]);
}

void DirectionalLightSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    Talvek::GameFactory* factory = Talvek::FactoryOf(World());
    // Without a factory the light gets a null graphics system; its Load then takes no quad, and
    // its Render returns early.
    DirectionalLight* light = LightManager::Adopt(new DirectionalLight(
        factory != nullptr ? factory->GraphicsSystem() : nullptr, LightManager::MaterialsOf(factory)));
    light_[i] = light;
    // The copy has to come before Publish below, or the light would first draw with its
    // constructor's values instead of the component's.
    copy_(i);
    // Hooks run while the update thread is parked: the light draws its first values at once.
    light->Publish();
}

void DirectionalLightSystem::DeinitComponent(unsigned* component) {
    LightManager::Dispose(light_[*component]);
}

void DirectionalLightSystem::Update(float) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        if (light_[*it] != nullptr) {
            copy_(*it);
        }
    }
    // One publish is queued per update, after the loop, so it follows the copies of all active
    // components.
    LightManager::Instance().QueuePublish(World());
}

}  // namespace Quillmoor
