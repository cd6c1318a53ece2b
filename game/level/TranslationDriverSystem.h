// The entity system of component type "TranslationDriver": while switched on, moves its
// entity's local position from where it stood when switched on towards "GoalPosition" over
// "EndTime" seconds along one of eight easing curves ("InterType"), and keeps it on the goal
// afterwards until switched off; a run has no end of its own. Scripts switch drivers with
// "EnableTranslationDriver", behaviour trees through TranslationDriverHandle::Enable.
// Threads: the update thread (update, handle and native); loading at the frame seam.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "script/squirrel.h"

namespace Quillmoor {

class TranslationDriverSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::TranslationDriver;

    static inline const uint32_t defaultEnable_ = 0;
    static inline const Talvek::Vector3 defaultGoalPosition_{0, 0, 0};
    static inline const float defaultEndTime_ = 1.0f;
    static inline const uint32_t defaultInterType_ = 0;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;
    // Takes the transform; a driver without one is logged and never moves.
    void AwakeComponent(unsigned* component) override;

    // Phase 3: every running driver set at the curve of its elapsed time, then elapsed grows.
    void Update(float dt);

    // The curve of an "InterType" at t in [0, 1]; unknown types are linear.
    static float Curve(uint32_t interType, float t);

    // "EnableTranslationDriver"(id, on): TranslationDriverHandle::Enable(on) on the entity's
    // driver; anything but an integer and a bool, or an id without a driver, does nothing.
    // Returns no value.
    static SQInteger EnableNative(HSQUIRRELVM vm);

private:
    friend class TranslationDriverHandle;

    std::vector<uint32_t> enable_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<Talvek::Vector3> start_;
    std::vector<Talvek::Vector3> goal_;
    std::vector<float> elapsed_;
    std::vector<float> endTime_;
    std::vector<uint32_t> interType_;

    static const bool attributesRegistered_;
};

// A "TranslationDriver" component: the system and the component's stable index pointer.
class TranslationDriverHandle {
public:
    using SystemType = TranslationDriverSystem;

    TranslationDriverHandle() = default;
    TranslationDriverHandle(TranslationDriverSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }

    // Switches the driver on or off; the run starts again from the entity's current local
    // position, keeping the elapsed time (a finished run re-enabled jumps onto the goal).
    void Enable(bool on);
    bool Enabled() const { return system_->enable_[*component_] != 0; }
    float Elapsed() const { return system_->elapsed_[*component_]; }

private:
    TranslationDriverSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
