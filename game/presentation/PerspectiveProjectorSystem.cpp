/*
 * Keeps a projector light in step with each component's columns. Init binds the columns,
 * AwakeComponent fills the transform, texture and light entries, and Update copies the columns
 * into the lights every frame. Copying changes only a light's pending values; they are drawn once
 * the light is published, directly at awake and through the LightManager's queue afterwards.
 */
#include "game/presentation/PerspectiveProjectorSystem.h"

#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Angle.h"
#include "engine/graphics/render/ComponentLookup.h"
#include "engine/graphics/resources/TextureCache.h"
#include "game/presentation/LightManager.h"
#include "game/presentation/ProjectorLight.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar projectorRegistrar(PerspectiveProjectorSystem::Id, &PerspectiveProjectorSystem::Create);
}  // namespace

// The bool exists so that its initialiser runs the registrations during static initialisation.
// "Enabled" is registered as a bool although its column holds uint32_t, so readers compare the
// entry with 0.
const bool PerspectiveProjectorSystem::attributesRegistered_ = [] {
    using S = PerspectiveProjectorSystem;
    RegisterAttribute<S, Talvek::Color, &S::color_, &defaultColor_>("Color");
    RegisterAttribute<S, float, &S::near_, &defaultNear_>("Near");
    RegisterAttribute<S, float, &S::far_, &defaultFar_>("Far");
    RegisterAttribute<S, float, &S::fovY_, &defaultFovY_>("FovY");
    RegisterAttribute<S, Talvek::FixedString, &S::textureFile_, &defaultTextureFile_>("TextureFile");
    RegisterAttribute<S, bool, &S::enabled_, &defaultEnabled_>("Enabled");
    return true;
}();

Talvek::EntitySystem* PerspectiveProjectorSystem::Create() { return new PerspectiveProjectorSystem; }

bool PerspectiveProjectorSystem::Init() {
    RegisterColumn<&defaultColor_>(color_);
    RegisterColumn<&defaultNear_>(near_);
    RegisterColumn<&defaultFar_>(far_);
    RegisterColumn<&defaultFovY_>(fovY_);
    RegisterColumn<&defaultTextureFile_>(textureFile_);
    RegisterColumn<&defaultEnabled_>(enabled_);
    // These three columns have no attribute and no default; AwakeComponent fills them.
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(texture_);
    RegisterColumn<nullptr>(light_);
    return PostInit();
}

bool PerspectiveProjectorSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<PerspectiveProjectorSystem,
                                                                  &PerspectiveProjectorSystem::Update>(this));
    return true;
}

// The inverse world matrix acts as the view matrix. Without a transform the identity stands in,
// while copy_ keeps the light off. ProjectorLight inverts the result to get its volume, so Near
// and Far must differ and the entity's scale must not be zero.
Talvek::Matrix PerspectiveProjectorSystem::Projection(unsigned index) const {
    const Talvek::Matrix world = transform_[index].Exists() ? transform_[index].World() : Talvek::Matrix::Identity;
    return Talvek::Matrix::PerspectiveFOV(Talvek::Degree(fovY_[index]), Aspect, near_[index], far_[index]) *
           world.AffineInversed();
}

// Needs a non-null light: AwakeComponent calls it after creating one, and Update checks the entry
// first.
void PerspectiveProjectorSystem::copy_(unsigned index) {
    ProjectorLight* light = light_[index];
    light->Colour(color_[index]);
    light->Projection(Projection(index));
    light->Texture(texture_[index]);
    // Without a place the light cannot be drawn anywhere: it stays off.
    light->Enabled(enabled_[index] != 0 && transform_[index].Exists());
}

void PerspectiveProjectorSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle entity = ComponentEntity(i);
    const Talvek::GameFactory* factory = Talvek::FactoryOf(World());
    // With no factory or cache nothing is loaded here, and ProjectorLight::Render draws nothing
    // while its texture is not loaded.
    if (factory != nullptr && factory->TextureCache() != nullptr) {
        texture_[i] = factory->TextureCache()->Load(std::string(textureFile_[i].View()));
    }
    transform_[i] = entity.Get<Talvek::TransformHandle>();
    if (!transform_[i].Exists()) {
        Talvek::Log::Warning("PerspectiveProjector of entity \"%s\" has no Transform: it is not drawn",
                             entity.Name().c_str());
    }
    light_[i] = LightManager::Adopt(
        new ProjectorLight(LightManager::ModelsOf(factory), LightManager::MaterialsOf(factory)));
    // copy_ reads the transform, texture and light entries, so all three are set above. Publish
    // comes second because it snapshots what copy_ wrote; the light then has its component's
    // values before the first Update.
    copy_(i);
    light_[i]->Publish();
}

void PerspectiveProjectorSystem::DeinitComponent(unsigned* component) { LightManager::Dispose(light_[*component]); }

void PerspectiveProjectorSystem::Update(float) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        if (light_[*it] != nullptr) {
            copy_(*it);
        }
    }
    // Requested once, after the loop, when the active lights already hold this frame's values.
    LightManager::Instance().QueuePublish(World());
}

}  // namespace Quillmoor
