#include "game/physics/PhysicsGrid.h"

#include <algorithm>
#include <cmath>

#include "game/physics/Collider.h"
#include "game/physics/PhysicsBody.h"

using Talvek::Vector3;

namespace Quillmoor {

namespace {

// floor() brought into int range, so that far-off positions clamp instead of overflowing.
int floorToInt(float v) {
    constexpr float limit = 1.0e9f;
    if (!(v > -limit)) {
        return -static_cast<int>(limit);
    }
    return static_cast<int>(std::floor(std::min(v, limit)));
}

}  // namespace

void PhysicsGrid::Build(const std::vector<Collider*>& colliders, int width, int depth) {
    Clear();
    extent_[0] = width;
    extent_[1] = 1;
    extent_[2] = depth;
    for (int& size : cellSize_) {
        size = CellSize;
    }
    cellsPerAxis_[0] = (width + CellSize - 1) / CellSize;
    cellsPerAxis_[1] = 1;
    cellsPerAxis_[2] = (depth + CellSize - 1) / CellSize;
    cellCount_ = std::max(0, cellsPerAxis_[0] * cellsPerAxis_[2]);
    cells_.resize(cellCount_);
    if (cells_.empty()) {
        return;
    }
    for (Collider* c : colliders) {
        if (!c->body_->IsDynamic()) {
            file_(c, rangeOf_(*c, c->body_->displacement_));
        }
    }
}

void PhysicsGrid::Clear() {
    *this = PhysicsGrid();
}

bool PhysicsGrid::InsertStatic(Collider* c) {
    if (cells_.empty() || c->body_->IsDynamic()) {
        return false;
    }
    file_(c, rangeOf_(*c, Vector3::Zero));
    return true;
}

void PhysicsGrid::file_(Collider* c, const Range& range) {
    walk_(range, [c](std::vector<Collider*>& cell) { cell.push_back(c); });
    filings_[c].push_back(range);
}

namespace {

// FNV-1a over the bytes of a value.
template <class T>
void digest(uint64_t& hash, const T& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    for (size_t i = 0; i < sizeof value; ++i) {
        hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    }
}

}  // namespace

uint64_t PhysicsGrid::Fingerprint() const {
    uint64_t hash = 0xCBF29CE484222325ull;
    digest(hash, cellsPerAxis_);
    digest(hash, cells_.size());
    for (const std::vector<Collider*>& cell : cells_) {
        digest(hash, cell.size());
        for (const Collider* c : cell) {
            const PhysicsBody& body = *c->body_;
            digest(hash, c);
            digest(hash, c->local_);
            digest(hash, c->boundingRadius_);
            const auto* sphere = dynamic_cast<const ColliderSphere*>(c);
            digest(hash, sphere != nullptr ? sphere->radius_ : -1.0f);
            digest(hash, body.position_);
            digest(hash, body.displacement_);
            digest(hash, body.velocity_);
            digest(hash, body.mass_);
            digest(hash, body.friction_);
            digest(hash, body.restitution_);
            digest(hash, body.flags_);
        }
    }
    return hash;
}

// The cells come from the filing, not from where c is now: a static body moved after it was
// filed would otherwise leave c behind in its old cells, a dangling pointer once c is deleted.
void PhysicsGrid::Remove(Collider* c) {
    const auto filed = filings_.find(c);
    if (filed == filings_.end()) {
        return;
    }
    std::vector<Range>& ranges = filed->second;
    walk_(ranges.front(), [c](std::vector<Collider*>& cell) {
        const auto found = std::find(cell.begin(), cell.end(), c);
        if (found != cell.end()) {
            cell.erase(found);
        }
    });
    ranges.erase(ranges.begin());
    if (ranges.empty()) {
        filings_.erase(filed);
    }
}

void PhysicsGrid::Query(const Collider& c, std::vector<Collider*>& out) const {
    out.clear();
    if (cells_.empty()) {
        return;
    }
    const Range range = rangeOf_(c, c.body_->displacement_);
    walk_(range, [](std::vector<Collider*>& cell) {
        for (Collider* filed : cell) {
            filed->Visited(false);
        }
    });
    walk_(range, [&out](std::vector<Collider*>& cell) {
        for (Collider* filed : cell) {
            if (!filed->Visited()) {
                out.push_back(filed);
            }
            filed->Visited(true);
        }
    });
}

PhysicsGrid::Range PhysicsGrid::CellRange(const Vector3& centre, const Vector3& sweep,
                                          float radius) const {
    Range range;
    int* low[3] = {&range.lowX, &range.lowY, &range.lowZ};
    int* high[3] = {&range.highX, &range.highY, &range.highZ};
    for (int axis = 0; axis < 3; ++axis) {
        if (cellSize_[axis] == 0) {
            return Range{};
        }
        const float c = centre[axis];
        const float v = sweep[axis];
        const int a = v >= 0.0f ? floorToInt(c - radius) : floorToInt(c + radius);
        const int b = v >= 0.0f ? floorToInt(c + v + radius) : floorToInt(c + v - radius);
        int lo = std::min(a, b);
        int hi = std::max(a, b);
        lo -= lo % cellSize_[axis];
        const int top = extent_[axis] - 1;
        *low[axis] = lo > top ? top : std::max(lo, minimum_[axis]);
        *high[axis] = hi > top ? top : std::max(hi, minimum_[axis]);
    }
    return range;
}

int PhysicsGrid::CellIndex(int x, int y, int z) const {
    const int p[3] = {x, y, z};
    int cell[3];
    for (int axis = 0; axis < 3; ++axis) {
        cell[axis] = std::clamp(p[axis], minimum_[axis], extent_[axis] - 1) / cellSize_[axis];
    }
    return cell[2] * cellsPerAxis_[0] + cell[1] * (cellsPerAxis_[0] * cellsPerAxis_[2]) + cell[0];
}

PhysicsGrid::Range PhysicsGrid::rangeOf_(const Collider& c, const Vector3& sweep) const {
    return CellRange(c.Origin(), sweep, c.boundingRadius_);
}

template <class Visit>
void PhysicsGrid::walk_(const Range& range, Visit&& visit) const {
    for (int x = range.lowX; x <= range.highX; x += cellSize_[0]) {
        for (int y = range.lowY; y <= range.highY; y += cellSize_[1]) {
            for (int z = range.lowZ; z <= range.highZ; z += cellSize_[2]) {
                visit(cells_[CellIndex(x, y, z)]);
            }
        }
    }
}

}  // namespace Quillmoor
