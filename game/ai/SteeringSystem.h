// The entity system of component type "Steering": moves and turns an entity with a kinematic
// body. So far it turns only: TurnTo gives it a point to face, and the phase-2 update turns
// the entity's yaw toward it over the turn time. Goals, the footprint and the path-finding
// grid are not here yet (their columns are, so data and callers keep their places).
// Update thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/physics/KinematicBodySystem.h"

namespace Quillmoor {

class SteeringHandle;

class SteeringSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = Talvek::ComponentTypeId::Steering;
    // A turn without a positive turn rate takes this long.
    static constexpr float DEFAULT_TURN_TIME = 0.2f;

    static inline const float defaultSpeed_ = 8.77f;
    static inline const float defaultFootprintSize_ = 1.0f;
    static inline const float defaultTargetYaw_ = 0.0f;
    static inline const float defaultTurnProgress_ = 1.0f;
    static inline const float defaultTurnRate_ = -1.0f;
    static inline const float defaultTurnTime_ = DEFAULT_TURN_TIME;
    static inline const Talvek::Vector2 defaultGoal_{0, 0};
    static inline const Talvek::Vector2 defaultReservedCell_{0, 0};
    static inline const Talvek::Vector2 defaultNextCell_{-1, 0};
    static inline const int8_t defaultReplanCounter_ = 0;
    static inline const uint8_t defaultFlee_ = 0;
    static inline const uint8_t defaultMoving_ = 1;
    static inline const uint32_t defaultRotationLock_ = 1;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Caches the transform and body; no goal; the target yaw is the current yaw.
    void InitComponent(unsigned* component) override;

    // Phase 2: advances every running turn (with "RotationLock" set) and writes the yaw.
    void Update(float dt);

    // Starts turning toward the point (its yaw seen from the body, else from the transform).
    // A point on the entity itself leaves the target yaw as it was.
    static void TurnTo(const Talvek::Vector3& point, SteeringHandle steering);

    // The yaw (radians) of a direction: 0 faces -z, pi/2 faces +x.
    static float YawOf(const Talvek::Vector3& direction);

private:
    friend class SteeringHandle;

    // The entity's current yaw in radians.
    float currentYaw_(unsigned index) const;
    // |wrap(current yaw - target)| / rate for a positive rate, else the default turn time.
    float computeTurnTime_(unsigned index) const;

    std::vector<float> speed_;
    std::vector<float> footprintSize_;
    std::vector<float> targetYaw_;
    std::vector<float> turnProgress_;
    std::vector<float> turnRate_;
    std::vector<float> turnTime_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<std::vector<unsigned>> path_;
    std::vector<Talvek::Vector2> goal_;
    std::vector<Talvek::Vector2> reservedCell_;
    std::vector<Talvek::Vector2> nextCell_;
    std::vector<KinematicBodyHandle> body_;
    std::vector<int8_t> replanCounter_;
    std::vector<uint8_t> flee_;
    std::vector<uint8_t> moving_;
    std::vector<uint32_t> rotationLock_;

    static const bool attributesRegistered_;
};

// A Steering component: the system and the component's stable index pointer.
class SteeringHandle {
public:
    using SystemType = SteeringSystem;

    SteeringHandle() = default;
    SteeringHandle(SteeringSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    SteeringSystem* System() const { return system_; }
    unsigned* Component() const { return component_; }

    float TargetYaw() const { return system_->targetYaw_[*component_]; }
    float TurnProgress() const { return system_->turnProgress_[*component_]; }
    float TurnTime() const { return system_->turnTime_[*component_]; }
    float TurnRate() const { return system_->turnRate_[*component_]; }
    // Stores the rate and recomputes the turn time toward the current target yaw.
    void TurnRate(float rate) {
        system_->turnRate_[*component_] = rate;
        system_->turnTime_[*component_] = system_->computeTurnTime_(*component_);
    }

private:
    SteeringSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
