// The shared base of the model shader effects (dissolve, corruption, light ray, luminance
// control): per component the entity's model and the effect's ModelEffectContext, bound as
// the model's draw delegate at awake and retired at deinit, and the copy of every component's
// values into its context at each frame seam, which is what the draw on the main thread reads.
// A derived system names its values (publish_) and what else awake does (awake_).
// Threads: QueuePublish and the derived updates on the update thread; the hooks where the
// world awakes and removes components; Publish at the seam (main thread, update thread
// waiting).
#pragma once

#include <vector>

#include "engine/graphics/render/ModelSystem.h"
#include "engine/world/EntitySystem.h"
#include "game/presentation/ModelEffectContext.h"

namespace Quillmoor {

class ModelEffectSystem : public Talvek::EntitySystem {
public:
    // Runs awake_, then binds the effect as the draw delegate of the entity's model (nothing
    // without a Model) and publishes the component's values.
    void AwakeComponent(unsigned* component) override;
    // Unbinds the delegate while it is still this effect's; the context goes a seam later.
    void DeinitComponent(unsigned* component) override;

    // Has Publish run at the next seam (at once in a world without one).
    void QueuePublish(float dt = 0.0f);
    // Copies every active component's values into its context.
    void Publish(void* unused = nullptr);
    // The component's context, null without a Model.
    const ModelEffectContext* Context(unsigned index) const { return context_[index]; }

protected:
    ModelEffectSystem(const char* kind, ModelEffectContext::Program program) : kind_(kind), program_(program) {}
    // Registers the model and context columns; Init calls it after its own.
    void RegisterEffectColumns();
    // The component's values into its context.
    virtual void publish_(unsigned index, ModelEffectContext& context) = 0;
    // What the component needs at awake before its values are first published.
    virtual void awake_(unsigned index) { (void)index; }

private:
    const char* kind_;   // the component type's name, for the log
    ModelEffectContext::Program program_;
    std::vector<Talvek::ModelHandle> model_;
    std::vector<ModelEffectContext*> context_;
};

}  // namespace Quillmoor
