/*
 * Feeds point lights from the columns of their components. AwakeComponent finds the entity's
 * transform, creates the light and gives it its first values; Update then repeats the copy for the
 * active components each frame and queues a publish for the world. DeinitComponent passes the
 * light back to the LightManager, which also adopted it.
 */
#include "game/presentation/PointLightSystem.h"

#include "engine/foundation/core/Log.h"
#include "engine/graphics/render/ComponentLookup.h"
#include "game/presentation/LightManager.h"
#include "game/presentation/PointLight.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar pointLightRegistrar(PointLightSystem::Id, &PointLightSystem::Create);
}  // namespace

// Evaluated during static initialisation for its side effect: each call ties an attribute name to
// a column and the default it takes.
const bool PointLightSystem::attributesRegistered_ = [] {
    using S = PointLightSystem;
    RegisterAttribute<S, Talvek::Color, &S::color_, &defaultColor_>("Color");
    RegisterAttribute<S, float, &S::radius_, &defaultRadius_>("Radius");
    RegisterAttribute<S, bool, &S::enabled_, &defaultEnabled_>("Enabled");
    return true;
}();

Talvek::EntitySystem* PointLightSystem::Create() { return new PointLightSystem; }

bool PointLightSystem::Init() {
    RegisterColumn<&defaultColor_>(color_);
    RegisterColumn<&defaultRadius_>(radius_);
    RegisterColumn<&defaultEnabled_>(enabled_);
    // The transform and light entries come from AwakeComponent rather than from attributes, hence
    // no default.
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(light_);
    return PostInit();
}

bool PointLightSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<PointLightSystem, &PointLightSystem::Update>(this));
    return true;
}

// Writes pending values only, so a Publish must follow before they are drawn. The light entry must
// not be null.
void PointLightSystem::copy_(unsigned index) {
    PointLight* light = light_[index];
    const Talvek::TransformHandle& transform = transform_[index];
    // Without a place the light cannot be drawn anywhere: it stays off.
    light->Enabled(enabled_[index] != 0 && transform.Exists());
    // A missing transform has no position to read. The light then keeps its earlier position,
    // which has no effect while it is switched off.
    if (transform.Exists()) {
        light->Position(transform.WorldPosition());
    }
    light->Colour(color_[index]);
    light->Radius(radius_[index]);
}

void PointLightSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle entity = ComponentEntity(i);
    transform_[i] = entity.Get<Talvek::TransformHandle>();
    if (!transform_[i].Exists()) {
        Talvek::Log::Warning("PointLight of entity \"%s\" has no Transform: it is not drawn", entity.Name().c_str());
    }
    const Talvek::GameFactory* factory = Talvek::FactoryOf(World());
    light_[i] = LightManager::Adopt(new PointLight(LightManager::ModelsOf(factory), LightManager::MaterialsOf(factory)));
    // Copy before Publish, since Publish snapshots the pending values; without this pair the light
    // would hold its constructor defaults until the first update is published.
    copy_(i);
    light_[i]->Publish();
}

void PointLightSystem::DeinitComponent(unsigned* component) { LightManager::Dispose(light_[*component]); }

void PointLightSystem::Update(float) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        // copy_ dereferences the light unchecked, so an empty entry is skipped here.
        if (light_[*it] != nullptr) {
            copy_(*it);
        }
    }
    LightManager::Instance().QueuePublish(World());
}

}  // namespace Quillmoor
