// The entity system of component type "Steering": moves and turns an entity with a kinematic
// body over the path-finding grid. MoveTo gives it a goal, TurnTo a point to face, Stop ends
// both; the phase-2 update turns the yaw toward its heading, keeps a square footprint of grid
// cells reserved under the entity (others route round it), picks the next cell greedily (or
// along an A* path once greedy steps are stuck) and sets the body's velocity toward it.
// The only writer of the grid's occupancy bytes. Update thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/physics/KinematicBodySystem.h"

namespace Quillmoor {

class SteeringHandle;

class SteeringSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Steering;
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
    // Caches the transform and body (logged when either is missing: the update skips it); no
    // goal; the footprint is the collider sphere's radius (0 without one); yaw kept.
    void InitComponent(unsigned* component) override;
    // Releases the footprints of the reserved and the next cell.
    void DeinitComponent(unsigned* component) override;

    // Phase 2: turns, keeps footprints, chooses next cells and sets body velocities.
    void Update(float dt);

    // Sets the goal (world x, z) and switches the update on; a different goal restarts the
    // stuck counter (ending a failed plan). Always true.
    static bool MoveTo(const Talvek::Vector2& goal, SteeringHandle steering);
    // Switches the update off, drops goal and next cell, stops the body and holds the
    // footprint of the cell the entity stands in (recorded as the reserved cell).
    static void Stop(SteeringHandle steering);
    // Ends a turn where the entity faces now; switches the update on.
    static void StopTurning(SteeringHandle steering);
    // True when the point's cell is on the grid, has clearance for the footprint and no cell
    // of its footprint is reserved; switches the update on.
    static bool IsValidDestination(SteeringHandle steering, const Talvek::Vector2& point);

    // Starts turning toward the point (its yaw seen from the body, else from the transform).
    // A point on the entity itself leaves the target yaw as it was.
    static void TurnTo(const Talvek::Vector3& point, SteeringHandle steering);

    // The yaw (radians) of a direction: 0 faces -z, pi/2 faces +x.
    static float YawOf(const Talvek::Vector3& direction);

private:
    friend class SteeringHandle;

    // The cells [lo, hi) about a cell that a footprint of size covers; empty when lo >= hi.
    static void footprintRange_(float size, int& lo, int& hi);
    static void writeFootprint_(const Talvek::Vector2& cell, float size, int8_t value);
    static void reserveFootprint_(const Talvek::Vector2& cell, float size) { writeFootprint_(cell, size, 1); }
    static void releaseFootprint_(const Talvek::Vector2& cell, float size) { writeFootprint_(cell, size, 0); }
    static bool footprintReserved_(const Talvek::Vector2& cell, float size);
    // The neighbour of the position's cell nearest the goal's (toward) or farthest (away), or
    // false when none improves on the cell itself.
    static bool greedyStep_(const Talvek::Vector3& goal, const Talvek::Vector3& position, float size,
                            bool away, Talvek::Vector2& cell);
    // Velocity toward target; the caller's position advances; false (nothing changed) on
    // arrival within 0.1.
    static bool moveToward_(const Talvek::Vector3& target, Talvek::Vector3& position, float speed, float dt,
                            KinematicBodyHandle& body, float& yaw);
    // Heads for the given yaw: a new turn when it differs from the target.
    void headFor_(unsigned index, float yaw);
    // Chooses the next cell (and plans a path when stuck) for a component without one.
    void chooseNextCell_(unsigned index, const Talvek::Vector3& position);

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
    TALVEK_COLUMN_ACCESSORS(float, Speed, speed_)
    bool Flee() const { return system_->flee_[*component_] != 0; }
    void Flee(bool flee) { system_->flee_[*component_] = flee ? 1 : 0; }
    bool Moving() const { return system_->moving_[*component_] != 0; }
    TALVEK_COLUMN_ACCESSORS(float, FootprintSize, footprintSize_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, RotationLock, rotationLock_)
    // World (x, z); x below 0 means no goal.
    Talvek::Vector2 Goal() const { return system_->goal_[*component_]; }
    // Cells as (column, row); x below 0 means none.
    Talvek::Vector2 NextCell() const { return system_->nextCell_[*component_]; }
    Talvek::Vector2 ReservedCell() const { return system_->reservedCell_[*component_]; }
    int8_t ReplanCounter() const { return system_->replanCounter_[*component_]; }
    // Cell indices of the path, the goal end first and the next step last.
    const std::vector<unsigned>& Path() const { return system_->path_[*component_]; }
    // The point the entity walks to: the next cell's centre on the ground, else a point just
    // ahead of the entity.
    Talvek::Vector3 Destination() const;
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
