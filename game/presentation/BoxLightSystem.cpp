/*
 * Carries component values from the entity world into the light objects that get drawn.
 * AwakeComponent looks up the Transform, creates the light, hands it to LightManager and fills it
 * once; Update then refills each existing light every frame and queues one publish for the whole
 * world. Both paths share copy_, which differs between them only in whether "Enabled" counts.
 */
#include "game/presentation/BoxLightSystem.h"

#include "engine/foundation/core/Log.h"
#include "engine/graphics/render/ComponentLookup.h"
#include "game/presentation/LightManager.h"
#include "game/presentation/BoxLight.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar boxLightRegistrar(BoxLightSystem::Id, &BoxLightSystem::Create);
}  // namespace

const bool BoxLightSystem::attributesRegistered_ = [] {
    using S = BoxLightSystem;
    RegisterAttribute<S, Talvek::Color, &S::color_, &defaultColor_>("Color");
    RegisterAttribute<S, float, &S::fadeDistance_, &defaultFadeDistance_>("FadeDistance");
    RegisterAttribute<S, bool, &S::enabled_, &defaultEnabled_>("Enabled");
    return true;
}();

Talvek::EntitySystem* BoxLightSystem::Create() { return new BoxLightSystem; }

bool BoxLightSystem::Init() {
    RegisterColumn<&defaultColor_>(color_);
    RegisterColumn<&defaultFadeDistance_>(fadeDistance_);
    RegisterColumn<&defaultEnabled_>(enabled_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(light_);
    return PostInit();
}

bool BoxLightSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<BoxLightSystem, &BoxLightSystem::Update>(this));
    return true;
}

// Needs a non-null light. With "Enabled" false and a Transform present, the call from
// AwakeComponent (withEnabled false) leaves the light on, and the first Update (withEnabled true)
// turns it off.
void BoxLightSystem::copy_(unsigned index, bool withEnabled) {
    BoxLight* light = light_[index];
    const Talvek::TransformHandle& transform = transform_[index];
    if (transform.Exists()) {
        light->World(transform.World());
    }
    light->Colour(color_[index]);
    light->FadeDistance(fadeDistance_[index]);
    // A new box light is on until its first update copies "Enabled"; without a place it
    // cannot be drawn anywhere and stays off.
    light->Enabled((!withEnabled || enabled_[index] != 0) && transform.Exists());
}

void BoxLightSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle entity = ComponentEntity(i);
    transform_[i] = entity.Get<Talvek::TransformHandle>();
    if (!transform_[i].Exists()) {
        Talvek::Log::Warning("BoxLight of entity \"%s\" has no Transform: it is not drawn", entity.Name().c_str());
    }
    const Talvek::GameFactory* factory = Talvek::FactoryOf(World());
    light_[i] = LightManager::Adopt(new BoxLight(LightManager::ModelsOf(factory), LightManager::MaterialsOf(factory)));
    copy_(i, false);
    // Moves the values just copied into the set used for drawing; until a Publish the light would
    // still hold its built-in grey and 0.2 fade there.
    light_[i]->Publish();
}

void BoxLightSystem::DeinitComponent(unsigned* component) { LightManager::Dispose(light_[*component]); }

void BoxLightSystem::Update(float) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        // copy_ dereferences the light unchecked, so a component without one has to be skipped
        // here.
        if (light_[*it] != nullptr) {
            copy_(*it, true);
        }
    }
    // Queued after the loop, once all lights have this frame's values.
    LightManager::Instance().QueuePublish(World());
}

}  // namespace Quillmoor
