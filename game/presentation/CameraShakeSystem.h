// The entity system of component type "CameraShake": shakes its entity (in practice the camera
// hung below a pivot) by replacing the X and Y of its local position with a random offset each
// frame while a shake lasts, then putting them back to 0. A shake is started through the handle
// (frame events, other game systems) or by the script native "CameraShakeShake".
// The entity is expected to rest at local X = Y = 0. Update thread only; the component hooks
// run where the world runs them.
#pragma once

#include <vector>

#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "script/squirrel.h"

namespace Quillmoor {

class CameraShakeSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::CameraShake;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Registers Update in phase 3.
    bool PostInit() override;
    // Keeps the entity's Transform (an entity without one is never moved).
    void AwakeComponent(unsigned* component) override;

    // Phase 3: one jittered position per shaking component, X and Y back to 0 when it ends.
    void Update(float dt);

    // "CameraShakeShake"(entity id, magnitude, duration): shakes a live entity's CameraShake;
    // anything else (another argument count, no such entity or component) does nothing.
    static SQInteger ShakeNative(HSQUIRRELVM vm);

private:
    friend class CameraShakeHandle;

    std::vector<Talvek::TransformHandle> transform_;
    std::vector<float> magnitude_;
    std::vector<float> remaining_;   // seconds; the component shakes while above 0
};

// A CameraShake component: the system and the component's stable index pointer.
class CameraShakeHandle {
public:
    using SystemType = CameraShakeSystem;

    CameraShakeHandle() = default;
    CameraShakeHandle(CameraShakeSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    unsigned* Component() const { return component_; }

    // Starts a shake of that magnitude (local units) for that many seconds, replacing one in
    // progress; a duration of 0 or below moves nothing.
    void Shake(float magnitude, float duration) {
        system_->magnitude_[*component_] = magnitude;
        system_->remaining_[*component_] = duration;
    }
    float Magnitude() const { return system_->magnitude_[*component_]; }
    float Remaining() const { return system_->remaining_[*component_]; }

private:
    CameraShakeSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
