/*
 * Scrolls a texture offset per component and passes it to the model's draw. Update advances the
 * offsets and then queues a publish, and publish_ hands one component's pair to its effect
 * context.
 */
#include "game/presentation/LightRaySystem.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar lightRayRegistrar(LightRaySystem::Id, &LightRaySystem::Create);
}  // namespace

const bool LightRaySystem::attributesRegistered_ = [] {
    using S = LightRaySystem;
    RegisterAttribute<S, Talvek::Vector2, &S::velocity_, &defaultVelocity_>("Velocity");
    return true;
}();

Talvek::EntitySystem* LightRaySystem::Create() { return new LightRaySystem; }

bool LightRaySystem::Init() {
    RegisterColumn<&defaultVelocity_>(velocity_);
    RegisterColumn<nullptr>(offset_);
    RegisterEffectColumns();
    return PostInit();
}

bool LightRaySystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<LightRaySystem, &LightRaySystem::Update>(this));
    return true;
}

void LightRaySystem::Update(float dt) {
    ForEachActiveRun([&](unsigned begin, unsigned end) {
        for (unsigned i = begin; i < end; ++i) {
            // Scaling by dt makes the speed independent of the frame rate: velocity (0.5, 0) with
            // dt 0.02 adds 0.01 to x.
            offset_[i] += velocity_[i] * dt;
        }
    });
    QueuePublish();
}

void LightRaySystem::publish_(unsigned i, ModelEffectContext& context) {
    // Packed as two adjacent floats, because Publish takes one block of bytes starting at Offset.
    const float values[2] = {offset_[i].x, offset_[i].y};
    context.Publish(Group, Offset, values, sizeof(values));
}

}  // namespace Quillmoor
