// The entity system of component type "RandomSpline": flies its entity along an endless
// uniform cubic B-spline of four control points round a centre (a fixed anchor, or the
// player), dropping the oldest point and drawing a new one ahead at every segment's end; on
// request the curve swoops through the player's position. The transform is placed on the
// curve each frame facing along it and the kinematic body held still. No attributes: the
// spline actions write the fields. Update (phase 2) and hooks on the update thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/physics/KinematicBodySystem.h"

namespace Quillmoor {

class RandomSplineHandle;

class RandomSplineSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::RandomSpline;

    static inline const Talvek::Vector3 defaultPoint_{0, 0, 0};
    static inline const int32_t defaultCounter_ = 0;
    static inline const uint32_t defaultFlag_ = 0;
    static inline const float defaultOne_ = 1.0f;
    static inline const float defaultHeightRange_ = 0.5f;
    static inline const float defaultZero_ = 0.0f;
    static inline const float defaultMaxTurn_ = 90.0f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Keeps transform and body, finds "Player", anchors at the entity's world position and
    // draws the first four control points; the component stays inactive.
    void AwakeComponent(unsigned* component) override;

    // Phase 2: each active component placed on its curve and turned along it; t advances at
    // about the blended speed, and at most one new control point is made per frame.
    void Update(float dt);

    // The uniform cubic B-spline point and tangent of a segment at t (zero for t > 1).
    static Talvek::Vector3 BSplinePoint(const Talvek::Vector3 (&p)[4], float t);
    static Talvek::Vector3 BSplineTangent(const Talvek::Vector3 (&p)[4], float t);
    // A point outside the radius about the centre (in x-z) that heads outward from previous is
    // pulled halfway back to the centre in x and z; any other point is left alone.
    static void KeepInside(const Talvek::Vector3& centre, float radius, const Talvek::Vector3& previous,
                           Talvek::Vector3& point);

private:
    friend class RandomSplineHandle;

    Talvek::Vector3 centre_(unsigned i) const;
    Talvek::Vector3 randomOffset_(unsigned i) const;
    Talvek::Vector3 randomTurn_(unsigned i, const Talvek::Vector3& direction) const;
    void clampHeight_(unsigned i, Talvek::Vector3& point) const;
    // A wander point after `from`, heading on from the direction from - before.
    Talvek::Vector3 nextPoint_(unsigned i, const Talvek::Vector3& before, const Talvek::Vector3& from) const;
    // The blended speed now (without advancing the change timer).
    float currentSpeed_(unsigned i) const;
    // Drops P0 and makes the new P3 by the swoop counter.
    void shift_(unsigned i);

    std::vector<Talvek::TransformHandle> transform_;
    std::vector<KinematicBodyHandle> body_;
    std::vector<Talvek::Vector3> anchor_;
    std::vector<Talvek::Vector3> p0_, p1_, p2_, p3_;
    std::vector<int32_t> counter_;
    std::vector<uint32_t> aroundPlayer_;
    std::vector<uint32_t> active_;
    std::vector<float> radius_;
    std::vector<float> heightRange_;
    std::vector<float> t_;
    std::vector<float> baseSpeed_;
    std::vector<float> maxTurn_;
    std::vector<float> targetSpeed_;
    std::vector<float> changeTime_;
    std::vector<float> changeTimer_;

    Talvek::TransformHandle player_;
};

// A RandomSpline component: the system and the component's stable index pointer. The fields
// are the spline actions' to write.
class RandomSplineHandle {
public:
    using SystemType = RandomSplineSystem;

    RandomSplineHandle() = default;
    RandomSplineHandle(RandomSplineSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }

    TALVEK_COLUMN_ACCESSORS(int32_t, Counter, counter_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, AroundPlayer, aroundPlayer_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, Active, active_)
    TALVEK_COLUMN_ACCESSORS(float, Radius, radius_)
    TALVEK_COLUMN_ACCESSORS(float, HeightRange, heightRange_)
    TALVEK_COLUMN_ACCESSORS(Talvek::Vector3, Anchor, anchor_)
    TALVEK_COLUMN_ACCESSORS(float, T, t_)
    TALVEK_COLUMN_ACCESSORS(float, BaseSpeed, baseSpeed_)
    TALVEK_COLUMN_ACCESSORS(float, TargetSpeed, targetSpeed_)
    TALVEK_COLUMN_ACCESSORS(float, ChangeTime, changeTime_)
    TALVEK_COLUMN_ACCESSORS(float, ChangeTimer, changeTimer_)
    TALVEK_COLUMN_ACCESSORS(float, MaxTurn, maxTurn_)
    // Control point n (0..3) of the current segment.
    Talvek::Vector3& Point(int n) const;
    const Talvek::TransformHandle& Transform() const { return system_->transform_[*component_]; }

    // Blends from the current speed to speed over time seconds; nothing when speed is already
    // the target. A speed of 0 starts its blend at the beginning, a time of 0 applies at once.
    void ChangeSpeed(float speed, float time);

private:
    RandomSplineSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
