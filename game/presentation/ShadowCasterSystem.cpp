/*
 * Queues the models of shadow-casting entities for drawing, once for each shadow camera whose
 * frustum their box meets. Awaking a component looks up its entity's model and transform handles
 * and stores them in per-component columns. The draw update reads the model column and takes its
 * cameras from ShadowSourceSystem; that system in turn reads the boxes of these casters through
 * ForEachBox to place those cameras. The two override materials are shared by all casters, loaded
 * in PostInit and given back in Deinit.
 */
#include "game/presentation/ShadowCasterSystem.h"

#include "engine/foundation/core/Log.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/ComponentLookup.h"
#include "engine/graphics/resources/Model.h"
#include "engine/world/TransformSystem.h"
#include "game/presentation/ShadowSourceSystem.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar casterRegistrar(ShadowCasterSystem::Id, &ShadowCasterSystem::Create);
}  // namespace

Talvek::EntitySystem* ShadowCasterSystem::Create() { return new ShadowCasterSystem; }

bool ShadowCasterSystem::Init() {
    RegisterColumn<nullptr>(model_);
    RegisterColumn<nullptr>(transform_);
    return PostInit();
}

bool ShadowCasterSystem::PostInit() {
    RegisterUpdate(6, Talvek::DelegateEx<float, void>::FromMethod<ShadowCasterSystem, &ShadowCasterSystem::Draw>(this));
    Talvek::GameFactory* factory = Talvek::FactoryOf(World());
    if (factory != nullptr && factory->MaterialCache() != nullptr) {
        static_ = factory->MaterialCache()->LoadImmediate(StaticMaterialPath);
        animated_ = factory->MaterialCache()->LoadImmediate(AnimatedMaterialPath);
    }
    return true;
}

void ShadowCasterSystem::Deinit() {
    // PostInit loads nothing in a world without a factory or material cache, so validity is tested
    // before a handle's cache is used. The list holds pointers so that Unload gets the member
    // handles themselves, not copies.
    for (Talvek::MaterialCache::Handle* handle : {&static_, &animated_}) {
        if (handle->Valid()) {
            handle->Cache()->Unload(*handle);
        }
    }
    EntitySystem::Deinit();
}

void ShadowCasterSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle entity = ComponentEntity(i);
    model_[i] = entity.Get<Talvek::ModelHandle>();
    transform_[i] = entity.Get<Talvek::TransformHandle>();
    // ForEachBox skips a caster only when its model exists and is hidden, so one without a model
    // still counts in the fit.
    if (!model_[i].Exists()) {
        Talvek::Log::Warning("ShadowCaster of entity \"%s\" has no Model: it joins the shadow fit but casts nothing",
                             entity.Name().c_str());
    }
}

Talvek::AABB ShadowCasterSystem::worldBox_(unsigned index) const {
    const Talvek::TransformHandle& transform = transform_[index];
    Talvek::AABB box = ComponentEntity(index).BoundingBox();
    return box.TransformRigid(transform.Exists() ? transform.World() : Talvek::Matrix::Identity);
}

void ShadowCasterSystem::Draw(float) {
    const auto* sources = static_cast<const ShadowSourceSystem*>(World()->SystemByType(ShadowSourceSystem::Id));
    Talvek::GameFactory* factory = Talvek::FactoryOf(World());
    if (sources == nullptr || factory == nullptr || factory->RenderQueue() == nullptr) {
        return;
    }
    Talvek::RenderQueue* queue = factory->RenderQueue();
    sources->ForEachCamera([&](const Talvek::Camera& camera, unsigned cameraId) {
        // The frustum test is made per camera, so a caster can be queued several times: 2 cameras
        // and 10 casters give up to 20 draws.
        for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
            const Talvek::ModelHandle& model = model_[*it];
            Talvek::Model* graphics = model.Exists() ? model.GraphicsModel().Get() : nullptr;
            if (graphics == nullptr || model.Visible() == 0) {
                continue;
            }
            const Talvek::Matrix world = model.Transform().Exists() ? model.Transform().World() : Talvek::Matrix::Identity;
            Talvek::AABB box = model.ParentEntity().BoundingBox();
            if (!box.TransformRigid(world).Intersect(camera.Frustum())) {
                continue;
            }
            if (Talvek::AnimationController* controller = model.Controller()) {
                graphics->Draw(queue, controller, world, Layer, cameraId, nullptr, &animated_);
            } else {
                graphics->Draw(queue, world, Layer, cameraId, nullptr, &static_);
            }
        }
    });
}

}  // namespace Quillmoor
