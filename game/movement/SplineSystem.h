// The entity system of component type "Spline": the children of the component's entity become
// the control points of an open uniform cubic B-spline, fixed once when the component is
// initialised. PointAt gives the curve's point at a parameter 0..1; the spline follower is its
// user. No attributes and no update. InitComponent runs where the entity is made; PointAt
// reads only, on the update thread.
#pragma once

#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class SplineHandle;

class SplineSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Spline;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Appends the children's world positions (in child order, those with a transform) and the
    // knot vector, spaced 1 / (children - 3) and numbered by child index.
    void InitComponent(unsigned* component) override;

    // The curve's point at t clamped to 0..1: (0, 0, 0) without control points, the first
    // point with fewer than four (no curve segment), else de Boor's evaluation on the knots.
    static Talvek::Vector3 PointAt(float t, const SplineHandle& spline);

private:
    friend class SplineHandle;

    std::vector<std::vector<Talvek::Vector3>> points_;
    std::vector<std::vector<float>> knots_;
};

// A Spline component: the system and the component's stable index pointer.
class SplineHandle {
public:
    using SystemType = SplineSystem;

    SplineHandle() = default;
    SplineHandle(SplineSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    const std::vector<Talvek::Vector3>& Points() const { return system_->points_[*component_]; }
    const std::vector<float>& Knots() const { return system_->knots_[*component_]; }

private:
    SplineSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
