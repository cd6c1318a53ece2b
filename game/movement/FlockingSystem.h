// The entity system of component type "Flocking": moves groups of entities as boids. A
// flocking boid steers by cohesion, separation and alignment with the other boids near it and
// by attraction to its goal entity (its base), and banks into its turns; a boid switched off
// glides straight back to its base and rests there until switched on. Boids move their
// transforms directly, without physics. The phase-3 update and the handle run on the update
// thread; the neighbour search is a plain pass over all boids.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class FlockingSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Flocking;

    static inline const uint32_t defaultEnable_ = 1;
    static inline const float defaultOffsetY_ = 0.0f;
    static inline const Talvek::FixedString defaultGoalName_{""};
    static inline const float defaultSpeed_ = 3.0f;
    static inline const float defaultSteerFactor_ = 5.0f;
    static inline const float defaultRollFactor_ = 5.0f;
    static inline const float defaultGoalFactor_ = 0.7f;
    static inline const float defaultCohesionFactor_ = 0.1f;
    static inline const float defaultCohesionRadius_ = 0.5f;
    static inline const float defaultAlignmentFactor_ = 0.1f;
    static inline const float defaultAlignmentRadius_ = 0.5f;
    static inline const float defaultSeparationFactor_ = 0.1f;
    static inline const float defaultSeparationRadius_ = 0.1f;
    static inline const float defaultReturn_ = 0.1f;
    static inline const Talvek::Vector3 defaultVector_{0, 0, 0};

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Takes position and rotation from the world matrix and finds the goal: the entity named
    // "GoalName" when there is one, else the parent. A boid without a goal transform stays.
    void AwakeComponent(unsigned* component) override;

    // Phase 3: flocking boids steer and fly; switched-off boids glide home.
    void Update(float dt);

private:
    friend class FlockingHandle;

    // A boid's unit heading, known only while it moves.
    struct Heading {
        Talvek::Vector3 unit;
        bool moving = false;
    };
    static Heading headingOf_(const Talvek::Vector3& velocity);
    // One boid's step among the others (boids and their headings, index for index).
    void flock_(unsigned a, const std::vector<unsigned>& boids, const std::vector<Heading>& headings, float dt);
    void glideHome_(unsigned a, float dt);
    Talvek::Vector3 goalPoint_(unsigned a) const;

    std::vector<uint32_t> enable_;
    std::vector<float> offsetY_;
    std::vector<Talvek::FixedString> goalName_;
    std::vector<float> speed_;
    std::vector<float> steerFactor_;
    std::vector<float> rollFactor_;
    std::vector<float> goalFactor_;
    std::vector<float> cohesionFactor_;
    std::vector<float> cohesionRadius_;
    std::vector<float> alignmentFactor_;
    std::vector<float> alignmentRadius_;
    std::vector<float> separationFactor_;
    std::vector<float> separationRadius_;

    std::vector<Talvek::TransformHandle> transform_;
    std::vector<Talvek::TransformHandle> goal_;
    std::vector<float> returnTimer_;
    std::vector<float> returnDuration_;
    std::vector<Talvek::Vector3> returnStart_;
    std::vector<Talvek::Vector3> position_;
    std::vector<Talvek::Vector3> rotation_;
    std::vector<Talvek::Vector3> velocity_;

    static const bool attributesRegistered_;
};

// A Flocking component: the system and the component's stable index pointer.
class FlockingHandle {
public:
    using SystemType = FlockingSystem;

    FlockingHandle() = default;
    FlockingHandle(FlockingSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }

    bool Enabled() const { return system_->enable_[*component_] != 0; }
    TALVEK_COLUMN_ACCESSORS(float, Speed, speed_)
    const Talvek::Vector3& Position() const { return system_->position_[*component_]; }
    const Talvek::Vector3& Velocity() const { return system_->velocity_[*component_]; }
    float ReturnDuration() const { return system_->returnDuration_[*component_]; }
    // The goal's world position plus OffsetY (the origin without a goal transform).
    Talvek::Vector3 GoalPoint() const { return system_->goalPoint_(*component_); }
    bool HasGoal() const { return system_->goal_[*component_].Exists(); }
    const Talvek::TransformHandle& Transform() const { return system_->transform_[*component_]; }

    // On: flocking resumes from where the boid rests with its last velocity. Off (only when
    // flocking): the boid faces its base and glides there in 1.5 × distance ÷ Speed seconds;
    // a boid already at its base rests at once.
    void Enable(bool on);

private:
    FlockingSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
