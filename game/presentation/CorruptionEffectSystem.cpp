/*
 * Scrolls two texture offsets per component and passes them with the radius to the model's shader
 * constants. awake_ picks the starting offsets, Update advances them on the active components and
 * then queues a publish, and publish_ packs one component's values for its ModelEffectContext. The
 * base class ModelEffectSystem supplies the queueing and the iteration over active runs.
 */
#include "game/presentation/CorruptionEffectSystem.h"

#include "engine/foundation/math/Math.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar corruptionRegistrar(CorruptionEffectSystem::Id, &CorruptionEffectSystem::Create);
}  // namespace

// The order fixes the packed record of concept and world files.
const bool CorruptionEffectSystem::attributesRegistered_ = [] {
    using S = CorruptionEffectSystem;
    RegisterAttribute<S, Talvek::Vector2, &S::velocity_, &defaultVelocity_>("Velocity");
    RegisterAttribute<S, Talvek::Vector2, &S::webVelocity_, &defaultVelocity_>("WebVelocity");
    RegisterAttribute<S, float, &S::radius_, &defaultRadius_>("Radius");
    return true;
}();

Talvek::EntitySystem* CorruptionEffectSystem::Create() { return new CorruptionEffectSystem; }

bool CorruptionEffectSystem::Init() {
    RegisterColumn<&defaultVelocity_>(velocity_);
    RegisterColumn<&defaultVelocity_>(webVelocity_);
    RegisterColumn<&defaultRadius_>(radius_);
    RegisterColumn<nullptr>(offsetA_);
    RegisterColumn<nullptr>(offsetB_);
    RegisterEffectColumns();
    return PostInit();
}

bool CorruptionEffectSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<CorruptionEffectSystem, &CorruptionEffectSystem::Update>(this));
    return true;
}

void CorruptionEffectSystem::awake_(unsigned i) {
    // One draw after another from the shared generator, in this order.
    offsetA_[i].x = Talvek::Math::Random(0.0f, 1.0f);
    offsetA_[i].y = Talvek::Math::Random(0.0f, 1.0f);
    offsetB_[i].x = Talvek::Math::Random(0.0f, 1.0f);
    offsetB_[i].y = Talvek::Math::Random(0.0f, 1.0f);
}

void CorruptionEffectSystem::Update(float dt) {
    ForEachActiveRun([&](unsigned begin, unsigned end) {
        for (unsigned i = begin; i < end; ++i) {
            // Scaling by dt makes the speed independent of the frame rate: at velocity 1 and a
            // step of 0.02, an offset of 0.30 becomes 0.32.
            offsetA_[i] += velocity_[i] * dt;
            offsetB_[i] += webVelocity_[i] * dt;
        }
    });
    // Comes after the loop so that every active component has already moved when the copy is
    // requested.
    QueuePublish();
}

void CorruptionEffectSystem::publish_(unsigned i, ModelEffectContext& context) {
    // The array order is the constant layout. Five floats of 4 bytes fill bytes 64 to 83, so an
    // entry added or swapped here must match the shader's block.
    const float values[5] = {offsetA_[i].x, offsetA_[i].y, offsetB_[i].x, offsetB_[i].y, radius_[i]};
    context.Publish(Group, Offset, values, sizeof(values));
}

}  // namespace Quillmoor
