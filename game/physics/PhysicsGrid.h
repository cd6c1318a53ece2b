// The broad phase of the physics world for static spheres: a uniform grid of 4-unit cells
// over the tile map's area, each cell listing the static colliders whose bounding circle
// covers it. The physics world owns the grid and the colliders; the grid holds plain
// pointers. Each filing remembers its cells, so a collider is taken out of the cells it was
// filed in even when it moved since. Without cells (before Build, after Clear) every
// operation does nothing.
// Update thread only: a query uses the colliders' visited marks, so one query at a time.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/foundation/math/Vector3.h"

namespace Quillmoor {

class Collider;

class PhysicsGrid {
public:
    static constexpr int CellSize = 4;

    // An inclusive range of coordinates, low ends aligned to cell boundaries.
    struct Range {
        int lowX = 0;
        int lowY = 0;
        int lowZ = 0;
        int highX = 0;
        int highY = 0;
        int highZ = 0;
    };

    // Makes ceil(width / 4) x ceil(depth / 4) empty cells (replacing any earlier ones) and
    // files each static collider of the list, swept by its body's displacement; dynamic
    // ones are ignored.
    void Build(const std::vector<Collider*>& colliders, int width, int depth);
    // Frees every cell; the grid has no cells afterwards.
    void Clear();
    // Files c in every cell of its range (no sweep); false without effect when there are
    // no cells or c's body is dynamic. Inserting twice files c twice.
    bool InsertStatic(Collider* c);
    // Undoes c's earliest filing still in place: takes the first occurrence of c out of every
    // cell that filing covered, wherever c is now. A collider not filed is ignored.
    void Remove(Collider* c);
    // Every collider filed in the cells that c's range (swept by its body's displacement)
    // covers, each once, in cell order (X outermost, Z innermost) and list order within.
    void Query(const Collider& c, std::vector<Collider*>& out) const;
    // The range that a circle swept from centre by sweep covers, clamped into the grid;
    // all zero while the grid was never built.
    Range CellRange(const Talvek::Vector3& centre, const Talvek::Vector3& sweep, float radius) const;

    // A digest of everything a query and a sphere test against the filed colliders read: the
    // cells, which colliders each holds, and each one's body, placement and radius. It
    // changes when a collider is filed or taken out, moved, resized, enabled or disabled.
    uint64_t Fingerprint() const;

    bool HasCells() const { return !cells_.empty(); }
    int CellCount() const { return cellCount_; }
    // The list of cell index i (no bounds test).
    const std::vector<Collider*>& Cell(int i) const { return cells_[i]; }
    // The list index of the cell that holds (x, y, z), coordinates clamped into the grid.
    int CellIndex(int x, int y, int z) const;

private:
    Range rangeOf_(const Collider& c, const Talvek::Vector3& sweep) const;
    // Files c in every cell of the range and remembers the range for its removal.
    void file_(Collider* c, const Range& range);
    // Calls visit with each cell list of the range, in walking order.
    template <class Visit>
    void walk_(const Range& range, Visit&& visit) const;

    int extent_[3] = {0, 0, 0};
    int cellSize_[3] = {0, 0, 0};
    int minimum_[3] = {0, 0, 0};
    int cellsPerAxis_[3] = {0, 0, 0};
    int cellCount_ = 0;
    // mutable: the walk hands out cell lists to callers that change them (Insert, Remove).
    mutable std::vector<std::vector<Collider*>> cells_;
    // The ranges each filed collider was filed by, oldest first.
    std::unordered_map<const Collider*, std::vector<Range>> filings_;
};

}  // namespace Quillmoor
