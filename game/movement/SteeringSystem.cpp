#include "game/movement/SteeringSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Math.h"
#include "game/movement/PathfindGrid.h"
#include "game/framework/TileMap.h"
#include "game/physics/ColliderSphereSystem.h"
#include "game/physics/GroundProbe.h"
#include "game/physics/KinematicBody.h"

namespace Quillmoor {

namespace {

const Talvek::SystemRegistrar steeringRegistrar(SteeringSystem::Id, &SteeringSystem::Create);

constexpr float QUARTER_PI = 0.7853982f;

// Brings a yaw difference toward -pi..pi by one step of pi (not 2 pi), as the turn time wants.
float wrapOnce(float a) {
    if (a > Talvek::Math::PI) {
        return a - Talvek::Math::PI;
    }
    if (a < -Talvek::Math::PI) {
        return a + Talvek::Math::PI;
    }
    return a;
}

Talvek::Vector2 cellOf(float x, float z) {
    const PathfindCell cell = PathfindGrid::Instance().WorldToCell(x, z);
    return Talvek::Vector2(float(cell.column), float(cell.row));
}

float octile(const Talvek::Vector2& a, const Talvek::Vector2& b) {
    const float dx = std::fabs(a.x - b.x);
    const float dz = std::fabs(a.y - b.y);
    return std::max(dx, dz) - std::min(dx, dz) + PathfindGrid::DiagonalCost * std::min(dx, dz);
}

float squaredCells(const Talvek::Vector2& a, const Talvek::Vector2& b) {
    const float dx = a.x - b.x;
    const float dz = a.y - b.y;
    return dx * dx + dz * dz;
}

// True when the cell (x >= 0) lies on the grid.
bool onGrid(const Talvek::Vector2& cell) {
    const PathfindGrid& grid = PathfindGrid::Instance();
    return cell.x >= 0.0f && cell.y >= 0.0f && cell.x < float(grid.Width()) && cell.y < float(grid.Height());
}

unsigned indexOf(const Talvek::Vector2& cell) {
    return unsigned(cell.y) * PathfindGrid::Instance().Width() + unsigned(cell.x);
}

constexpr int NeighbourSteps[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};

}  // namespace

const bool SteeringSystem::attributesRegistered_ = [] {
    using S = SteeringSystem;
    RegisterAttribute<S, uint32_t, &S::rotationLock_, &defaultRotationLock_>("RotationLock");
    return true;
}();

Talvek::EntitySystem* SteeringSystem::Create() { return new SteeringSystem; }

bool SteeringSystem::Init() {
    RegisterColumn<&defaultSpeed_>(speed_);
    RegisterColumn<&defaultFootprintSize_>(footprintSize_);
    RegisterColumn<&defaultTargetYaw_>(targetYaw_);
    RegisterColumn<&defaultTurnProgress_>(turnProgress_);
    RegisterColumn<&defaultTurnRate_>(turnRate_);
    RegisterColumn<&defaultTurnTime_>(turnTime_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(path_);
    RegisterColumn<&defaultGoal_>(goal_);
    RegisterColumn<&defaultReservedCell_>(reservedCell_);
    RegisterColumn<&defaultNextCell_>(nextCell_);
    RegisterColumn<nullptr>(body_);
    RegisterColumn<&defaultReplanCounter_>(replanCounter_);
    RegisterColumn<&defaultFlee_>(flee_);
    RegisterColumn<&defaultMoving_>(moving_);
    RegisterColumn<&defaultRotationLock_>(rotationLock_);
    return PostInit();
}

bool SteeringSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<SteeringSystem, &SteeringSystem::Update>(this));
    PathfindGrid::Instance().Build();
    return true;
}

void SteeringSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle entity = ComponentEntity(i);
    transform_[i] = entity.Get<Talvek::TransformHandle>();
    body_[i] = entity.Get<KinematicBodyHandle>();
    if (!transform_[i].Exists() || !body_[i].Exists()) {
        Talvek::Log::Warning("steering of %s: no %s, so it %s", entity.Name().c_str(),
                             transform_[i].Exists() ? "kinematic body" : "transform",
                             transform_[i].Exists() ? "turns but never walks" : "is skipped");
    }
    goal_[i] = Talvek::Vector2(-1, 0);
    ColliderSphereHandle sphere = entity.Get<ColliderSphereHandle>();
    footprintSize_[i] = sphere.Exists() ? sphere.Radius() : 0.0f;
    targetYaw_[i] = currentYaw_(i);
}

void SteeringSystem::DeinitComponent(unsigned* component) {
    const unsigned i = *component;
    releaseFootprint_(reservedCell_[i], footprintSize_[i]);
    releaseFootprint_(nextCell_[i], footprintSize_[i]);
}

void SteeringSystem::footprintRange_(float size, int& lo, int& hi) {
    lo = hi = 0;
    const float f = TileMap::Instance().SubCellHalfSize();
    if (size <= 0.0f || f <= 0.0f) {
        return;
    }
    const float n = size / f;
    lo = int(std::ceil(-n / 2.0f));
    hi = int(std::ceil(n / 2.0f));
}

void SteeringSystem::writeFootprint_(const Talvek::Vector2& cell, float size, int8_t value) {
    if (cell.x < 0.0f) {
        return;
    }
    int lo = 0;
    int hi = 0;
    footprintRange_(size, lo, hi);
    PathfindGrid& grid = PathfindGrid::Instance();
    for (int z = int(cell.y) + lo; z < int(cell.y) + hi; ++z) {
        for (int x = int(cell.x) + lo; x < int(cell.x) + hi; ++x) {
            if (x >= 0 && z >= 0 && unsigned(x) < grid.Width() && unsigned(z) < grid.Height()) {
                grid.occupancy_[size_t(z) * grid.Width() + size_t(x)] = value;
            }
        }
    }
}

bool SteeringSystem::footprintReserved_(const Talvek::Vector2& cell, float size) {
    int lo = 0;
    int hi = 0;
    footprintRange_(size, lo, hi);
    const PathfindGrid& grid = PathfindGrid::Instance();
    for (int z = int(cell.y) + lo; z < int(cell.y) + hi; ++z) {
        for (int x = int(cell.x) + lo; x < int(cell.x) + hi; ++x) {
            if (x >= 0 && z >= 0 && unsigned(x) < grid.Width() && unsigned(z) < grid.Height() &&
                grid.occupancy_[size_t(z) * grid.Width() + size_t(x)] == 1) {
                return true;
            }
        }
    }
    return false;
}

bool SteeringSystem::greedyStep_(const Talvek::Vector3& goal, const Talvek::Vector3& position, float size,
                                 bool away, Talvek::Vector2& cell) {
    PathfindGrid& grid = PathfindGrid::Instance();
    const Talvek::Vector2 g = cellOf(goal.x, goal.z);
    const Talvek::Vector2 p = cellOf(position.x, position.z);
    const float d0 = octile(g, p);
    bool taken = false;
    float best = 0.0f;
    for (const auto& step : NeighbourSteps) {
        const Talvek::Vector2 q(p.x + float(step[0]), p.y + float(step[1]));
        if (!onGrid(q) || grid.Node(indexOf(q)) == nullptr) {
            continue;
        }
        if (!grid.CanStep(unsigned(q.x), unsigned(q.y), unsigned(p.x), unsigned(p.y), size) ||
            footprintReserved_(q, size)) {
            continue;
        }
        grid.avoidReserved_ = true;   // later walk tests refuse reserved cells too
        const float d = octile(g, q);
        if (!taken || (away ? d > best : d < best)) {
            taken = true;
            best = d;
            cell = q;
        }
    }
    return taken && (away ? best >= d0 : best < d0);
}

bool SteeringSystem::moveToward_(const Talvek::Vector3& target, Talvek::Vector3& position, float speed, float dt,
                                 KinematicBodyHandle& body, float& yaw) {
    Talvek::Vector3 d = target - position;
    const float length = d.Length();
    if (length < 0.1f) {
        return false;
    }
    d /= length;
    yaw = YawOf(d);
    body.Velocity(d * speed);
    position += d * (speed * dt);
    return true;
}

void SteeringSystem::headFor_(unsigned index, float yaw) {
    if (yaw == targetYaw_[index]) {
        return;
    }
    targetYaw_[index] = yaw;
    turnProgress_[index] = 0.0f;
    turnTime_[index] = computeTurnTime_(index);
}

bool SteeringSystem::MoveTo(const Talvek::Vector2& goal, SteeringHandle steering) {
    SteeringSystem& system = *steering.System();
    const unsigned i = *steering.Component();
    system.moving_[i] = 1;
    if (!(goal.x == system.goal_[i].x) || !(goal.y == system.goal_[i].y)) {
        system.replanCounter_[i] = 0;
    }
    system.goal_[i] = goal;
    return true;
}

void SteeringSystem::Stop(SteeringHandle steering) {
    SteeringSystem& system = *steering.System();
    const unsigned i = *steering.Component();
    system.moving_[i] = 0;
    system.goal_[i] = Talvek::Vector2(-1, 0);
    const float size = system.footprintSize_[i];
    releaseFootprint_(system.nextCell_[i], size);
    releaseFootprint_(system.reservedCell_[i], size);
    if (system.transform_[i].Exists()) {
        const Talvek::Vector3 at = system.transform_[i].WorldPosition();
        system.reservedCell_[i] = cellOf(at.x, at.z);
        reserveFootprint_(system.reservedCell_[i], size);
    }
    system.nextCell_[i] = Talvek::Vector2(-1, 0);
    if (system.body_[i].Exists()) {
        system.body_[i].Velocity(Talvek::Vector3(0, 0, 0));
    }
}

void SteeringSystem::StopTurning(SteeringHandle steering) {
    SteeringSystem& system = *steering.System();
    const unsigned i = *steering.Component();
    system.moving_[i] = 1;
    system.targetYaw_[i] = system.currentYaw_(i);
    system.turnProgress_[i] = 1.0f;
}

bool SteeringSystem::IsValidDestination(SteeringHandle steering, const Talvek::Vector2& point) {
    SteeringSystem& system = *steering.System();
    const unsigned i = *steering.Component();
    system.moving_[i] = 1;
    const PathfindGrid& grid = PathfindGrid::Instance();
    const Talvek::Vector2 c = cellOf(point.x, point.y);
    const float size = system.footprintSize_[i];
    return onGrid(c) && grid.Node(indexOf(c)) != nullptr && grid.HasClearance(unsigned(c.x), unsigned(c.y), size) &&
           !footprintReserved_(c, size);
}

Talvek::Vector3 SteeringHandle::Destination() const {
    const Talvek::Vector2 next = NextCell();
    const Talvek::TransformHandle& transform = system_->transform_[*component_];
    if (next.x < 0.0f) {
        return transform.Exists() ? transform.WorldPosition() - transform.World().Forward() : Talvek::Vector3();
    }
    const Talvek::Vector2 centre = PathfindGrid::Instance().CellCenter(unsigned(next.x), unsigned(next.y));
    return Talvek::Vector3(centre.x, GroundProbe::HeightAt(centre.x, centre.y, -65536.0f), centre.y);
}

float SteeringSystem::YawOf(const Talvek::Vector3& direction) { return std::atan2(direction.x, -direction.z); }

float SteeringSystem::currentYaw_(unsigned index) const {
    const Talvek::TransformHandle& transform = transform_[index];
    return transform.Exists() ? Talvek::Degree(transform.Rotation().y).Radians() : 0.0f;
}

float SteeringSystem::computeTurnTime_(unsigned index) const {
    const float rate = turnRate_[index];
    if (rate > 0.0f) {
        return std::fabs(wrapOnce(currentYaw_(index) - targetYaw_[index])) / rate;
    }
    return DEFAULT_TURN_TIME;
}

void SteeringSystem::TurnTo(const Talvek::Vector3& point, SteeringHandle steering) {
    SteeringSystem& system = *steering.System();
    const unsigned i = *steering.Component();
    system.moving_[i] = 1;
    Talvek::Vector3 from;
    if (system.body_[i].Exists() && system.body_[i].Body() != nullptr) {
        from = system.body_[i].Body()->position_;
    } else if (system.transform_[i].Exists()) {
        from = system.transform_[i].WorldPosition();
    }
    Talvek::Vector3 d = point - from;
    const float length = d.Length();
    if (length > 0.0f) {   // a point on the entity has no direction: keep the old target
        d /= length;
        system.targetYaw_[i] = YawOf(d);
    }
    system.turnProgress_[i] = 0.0f;
    system.turnTime_[i] = system.computeTurnTime_(i);
}

void SteeringSystem::chooseNextCell_(unsigned i, const Talvek::Vector3& position) {
    PathfindGrid& grid = PathfindGrid::Instance();
    const float size = footprintSize_[i];
    releaseFootprint_(reservedCell_[i], size);   // never blocked by its own footprint
    const Talvek::Vector3 goal(goal_[i].x, 0.0f, goal_[i].y);
    std::vector<unsigned>& path = path_[i];
    Talvek::Vector2 cell;
    if (flee_[i] != 0) {
        if (greedyStep_(goal, position, size, true, cell)) {
            nextCell_[i] = cell;
        }
    } else if (path.empty()) {
        if (greedyStep_(goal, position, size, false, cell)) {
            nextCell_[i] = cell;
        }
        replanCounter_[i] = int8_t(replanCounter_[i] + 2);
    } else {
        const unsigned width = std::max(grid.Width(), 1u);
        const Talvek::Vector2 end(float(path.front() % width), float(path.front() / width));
        if (squaredCells(end, cellOf(goal_[i].x, goal_[i].y)) > 25.0f) {
            replanCounter_[i] = 11;   // the goal moved off the path's end
        }
        const unsigned last = path.back();
        nextCell_[i] = Talvek::Vector2(float(last % width), float(last / width));
        if (last < grid.occupancy_.size() && grid.occupancy_[last] == 1) {
            nextCell_[i].x = -1.0f;   // taken: wait a frame
        } else {
            path.pop_back();
            if (path.size() < 4) {
                path.clear();   // the last few cells are walked greedily
            }
        }
    }
    reserveFootprint_(reservedCell_[i], size);
    reserveFootprint_(nextCell_[i], size);
    if (replanCounter_[i] > 10) {
        replanCounter_[i] = 0;
        path.clear();
        const PathfindCell s = grid.WorldToCell(position.x, position.z);
        const PathfindCell g = grid.WorldToCell(goal_[i].x, goal_[i].y);
        grid.avoidReserved_ = squaredCells(Talvek::Vector2(float(s.column), float(s.row)),
                                           Talvek::Vector2(float(g.column), float(g.row))) < 16.0f;
        if (grid.FindPath(s.column, s.row, g.column, g.row, size)) {
            for (const PathfindNode* node : grid.Path()) {
                path.push_back(node->index);
            }
        }
        if (path.empty()) {
            replanCounter_[i] = -1;   // waits for a different goal
            body_[i].Velocity(Talvek::Vector3(0, 0, 0));
        }
    }
}

void SteeringSystem::Update(float dt) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (moving_[i] == 0 || !transform_[i].Exists()) {
            continue;
        }
        const float target = targetYaw_[i];
        if (rotationLock_[i] != 0 && turnProgress_[i] < 1.0f) {
            float yaw = target;
            turnProgress_[i] += turnTime_[i] > 0.0f ? dt / turnTime_[i] : 1.0f;
            if (turnProgress_[i] < 1.0f) {
                // Turn the short way across the +-pi seam.
                float c = currentYaw_(i);
                if (c < -QUARTER_PI && target > QUARTER_PI) {
                    c += 2.0f * Talvek::Math::PI;
                }
                if (c > QUARTER_PI && target < -QUARTER_PI) {
                    c -= 2.0f * Talvek::Math::PI;
                }
                yaw = c + (target - c) * turnProgress_[i];
            }
            transform_[i].Rotation(Talvek::Vector3(0, Talvek::Radian(yaw).Degrees(), 0));
        }
        if (!body_[i].Exists() || body_[i].Body() == nullptr) {
            continue;   // turns only (logged when the component was made)
        }
        if (goal_[i].x < 0.0f && nextCell_[i].x < 0.0f && replanCounter_[i] >= 0) {
            path_[i].clear();
            continue;
        }
        const Talvek::Vector3 position = body_[i].Body()->position_;
        const float size = footprintSize_[i];
        releaseFootprint_(reservedCell_[i], size);
        reservedCell_[i] = cellOf(position.x, position.z);
        reserveFootprint_(reservedCell_[i], size);
        if (nextCell_[i].x < 0.0f && replanCounter_[i] >= 0) {
            chooseNextCell_(i, position);
            continue;
        }
        if (replanCounter_[i] < 0) {
            continue;   // a failed plan holds its footprint until a new goal
        }
        const Talvek::Vector2 centre =
            PathfindGrid::Instance().CellCenter(unsigned(nextCell_[i].x), unsigned(nextCell_[i].y));
        Talvek::Vector3 advanced = position;
        float yaw = 0.0f;
        if (moveToward_(Talvek::Vector3(centre.x, position.y, centre.y), advanced, speed_[i], dt, body_[i], yaw)) {
            headFor_(i, yaw);
        }
        const Talvek::Vector2 reached = cellOf(advanced.x, advanced.z);
        if (reached.x == nextCell_[i].x && reached.y == nextCell_[i].y) {
            releaseFootprint_(reservedCell_[i], size);
            reserveFootprint_(nextCell_[i], size);
            reservedCell_[i] = nextCell_[i];
            nextCell_[i].x = -1.0f;
        }
        if (replanCounter_[i] > 0) {
            --replanCounter_[i];
        }
    }
}

}  // namespace Quillmoor
