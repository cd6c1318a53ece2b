/*
 * Ties each effect component to its model: awake creates the context, the seam refreshes its
 * bytes, deinit gives it up. Derived systems register the two columns before a component awakes
 * and queue Publish whenever changed values should be drawn.
 */
#include "game/presentation/ModelEffectSystem.h"

#include "game/presentation/LightManager.h"

namespace Quillmoor {

void ModelEffectSystem::RegisterEffectColumns() {
    RegisterColumn<nullptr>(model_);
    RegisterColumn<nullptr>(context_);
}

void ModelEffectSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    // Comes before publishing because publish_ may read what it sets, as the luminance control's
    // does.
    awake_(i);
    if (ModelEffectContext* context = ModelEffectContext::Bind(*this, i, kind_, program_, model_[i], context_[i])) {
        publish_(i, *context);
    }
}

void ModelEffectSystem::DeinitComponent(unsigned* component) {
    ModelEffectContext::Retire(World(), model_[*component], context_[*component]);
}

void ModelEffectSystem::QueuePublish(float) {
    LightManager::AtSeam(World(), Talvek::SyncPoint::Function::FromMethod<ModelEffectSystem, &ModelEffectSystem::Publish>(this),
                         nullptr);
}

void ModelEffectSystem::Publish(void*) {
    // Inactive components are passed over, so their contexts keep the bytes last published.
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        if (ModelEffectContext* context = context_[*it]) {
            publish_(*it, *context);
        }
    }
}

}  // namespace Quillmoor
