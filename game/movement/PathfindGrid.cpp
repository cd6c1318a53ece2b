/*
 * Searches the cheapest walk between two cells of the subdivided tile map with A*, for an agent of
 * a given radius. Build sizes the per-cell arrays and has to run before a search; FindPath resets
 * the nodes, expands them from a binary heap and leaves the result in path_, from the goal back to
 * the first step. Nodes, heap and path are shared by all searches, so a new search discards the
 * previous result. The walk tests against walls and static colliders are dear, so their answers
 * are kept per radius until the map or the colliders change.
 */
#include "game/movement/PathfindGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector3.h"
#include "game/framework/TileMap.h"
#include "game/physics/Collider.h"
#include "game/physics/HeightMapCollision.h"
#include "game/physics/PhysicsBody.h"
#include "game/physics/PhysicsWorld.h"

namespace Quillmoor {

namespace {

// The offset in columns and rows to an adjacent cell, and the price of going there. The position
// in the table below is also the bit number of the step in the kept walk tests.
struct Neighbour {
    int dc;
    int dr;
    float cost;
};

// The fixed visiting order of a node's neighbours: north, then clockwise.
constexpr Neighbour Neighbours[8] = {
    {0, 1, 1.0f},  {1, 1, PathfindGrid::DiagonalCost},   {1, 0, 1.0f},  {1, -1, PathfindGrid::DiagonalCost},
    {0, -1, 1.0f}, {-1, -1, PathfindGrid::DiagonalCost}, {-1, 0, 1.0f}, {-1, 1, PathfindGrid::DiagonalCost},
};

// A coordinate of a world position in cells, clamped into [0, count - 1].
uint32_t cellCoordinate(float world, float cellSize, uint32_t count) {
    // A cell size of 0 puts everything in cell 0 instead of dividing by it.
    const float cells = cellSize > 0.0f ? std::floor(world / cellSize) : 0.0f;
    if (!(cells > 0.0f) || count == 0) {   // negative, zero or NaN
        return 0;
    }
    // Checked before the cast, because converting a float beyond the integer's range is undefined.
    // With cells of 0.5 and a count of 10, 7.3 gives 14 and is cut to 9, while -0.2 gives -1 and
    // has already become 0.
    if (cells >= float(count)) {
        return count - 1;
    }
    return std::min(uint32_t(cells), count - 1);
}

}  // namespace

// The sphere every walk test sweeps, on a body of the grid's own. It carries the environment
// layer as well as Enabled: the tile-wall test leaves bodies without that layer alone.
struct PathfindGrid::Probe {
    // The order of the members matters: the sphere holds the address of the body and movers the
    // address of the sphere. A copied probe would still point into the old one.
    PhysicsBody body{Talvek::Vector3(0.0f, 0.0f, 0.0f), 0.0f,
                     PhysicsBody::Enabled | PhysicsBody::CollisionLayerEnvironment, 1.0f, 0.0f};
    ColliderSphere sphere{&body, Talvek::Matrix::Identity, 0.0f};
    std::vector<ColliderSphere*> movers{&sphere};
};

PathfindGrid::PathfindGrid() = default;
// Defined here, after Probe, because deleting probe_ needs the complete type.
PathfindGrid::~PathfindGrid() = default;

float PathfindGrid::half_() const {
    return TileMap::Instance().SubCellHalfSize();
}

// open_, path_ and goal_ point at nodes owned by nodes_, so they have to go together with it.
void PathfindGrid::clear_() {
    nodes_.clear();
    order_.clear();
    heapSlot_.clear();
    stepBits_.clear();
    open_.clear();
    path_.clear();
    occupancy_.clear();
    goal_ = nullptr;
}

// Touches every cell, so each search costs at least one pass over the grid. The reservations in
// occupancy_ and the kept walk tests survive; order_ and heapSlot_ may stay stale, as both are
// written when a node is pushed.
void PathfindGrid::reset_() {
    open_.clear();
    appended_ = 0;
    path_.clear();
    goal_ = nullptr;
    for (const std::unique_ptr<PathfindNode>& node : nodes_) {
        node->parent = nullptr;
        node->cost = 0.0f;
        node->estimate = 0.0f;
        node->state = 0;
    }
}

void PathfindGrid::Build() {
    clear_();
    const TileMap& map = TileMap::Instance();
    if (!map.Loaded()) {
        // A size of 0 makes FindPath turn down every cell before it indexes the empty arrays.
        width_ = 0;
        height_ = 0;
        return;
    }
    width_ = map.Width() * map.Subdivisions();
    height_ = map.Depth() * map.Subdivisions();
    const size_t count = size_t(width_) * height_;
    nodes_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // Each node is allocated on its own, so the raw pointers in the heap, the parents and the
        // path hold. Its index is row * width_ + column and addresses all per-cell arrays.
        auto node = std::make_unique<PathfindNode>();
        node->index = uint32_t(i);
        nodes_.push_back(std::move(node));
    }
    occupancy_.assign(count, 0);
    order_.assign(count, 0);
    heapSlot_.assign(count, 0);
}

void PathfindGrid::Shutdown() {
    clear_();
    nodes_.shrink_to_fit();
    order_.shrink_to_fit();
    heapSlot_.shrink_to_fit();
    stepBits_.shrink_to_fit();
    open_.shrink_to_fit();
    path_.shrink_to_fit();
    occupancy_.shrink_to_fit();
    width_ = 0;
    height_ = 0;
}

// The append number breaks ties, so equal estimates come out in a fixed order and the same search
// gives the same path.
bool PathfindGrid::before_(const PathfindNode* a, const PathfindNode* b) const {
    if (a->estimate != b->estimate) {
        return a->estimate < b->estimate;
    }
    return order_[a->index] < order_[b->index];
}

// The node is held aside while later ones move down into the gap, and is written once at the end.
// Every move also updates heapSlot_, without which pushOpen_ would sift the wrong entry.
void PathfindGrid::siftUp_(uint32_t slot) {
    PathfindNode* node = open_[slot];
    while (slot > 0) {
        const uint32_t parent = (slot - 1) / 2;
        if (!before_(node, open_[parent])) {
            break;
        }
        open_[slot] = open_[parent];
        heapSlot_[open_[slot]->index] = slot;
        slot = parent;
    }
    open_[slot] = node;
    heapSlot_[node->index] = slot;
}

void PathfindGrid::siftDown_(uint32_t slot) {
    PathfindNode* node = open_[slot];
    const auto count = uint32_t(open_.size());
    for (;;) {
        uint32_t child = 2 * slot + 1;
        if (child >= count) {
            break;
        }
        // The earlier of the two children moves up; taking the other would place it above a node
        // that belongs before it.
        if (child + 1 < count && before_(open_[child + 1], open_[child])) {
            ++child;
        }
        if (!before_(open_[child], node)) {
            break;
        }
        open_[slot] = open_[child];
        heapSlot_[open_[slot]->index] = slot;
        slot = child;
    }
    open_[slot] = node;
    heapSlot_[node->index] = slot;
}

// Without append the node must still be in the heap; it keeps its old append number and with it
// its rank among equals.
void PathfindGrid::pushOpen_(PathfindNode* node, bool append) {
    if (append) {
        order_[node->index] = appended_++;
        open_.push_back(node);
        siftUp_(uint32_t(open_.size() - 1));
    } else {
        siftUp_(heapSlot_[node->index]);   // its estimate only fell
    }
}

// The node a linear pass would take: the least estimate, the earliest appended among equals.
PathfindNode* PathfindGrid::popCheapest_() {
    // Needs a non-empty heap. With one node left, first and last are the same and nothing is
    // sifted.
    PathfindNode* node = open_.front();
    PathfindNode* last = open_.back();
    open_.pop_back();
    if (!open_.empty()) {
        open_.front() = last;
        siftDown_(0);
    }
    return node;
}

std::vector<uint16_t>& PathfindGrid::stepBitsFor_(float radius) {
    const uint64_t revision = TileMap::Instance().Revision();
    const uint64_t fingerprint = PhysicsWorld::Instance().Grid().Fingerprint();
    // The kept answers hold for one state of the world: map revision, static colliders and the
    // height map's cells and size. If any differs, all radii are dropped.
    if (revision != mapRevision_ || fingerprint != staticFingerprint_ || HeightMapCollision::Cells() != wallCells_ ||
        HeightMapCollision::Width() != wallWidth_ || HeightMapCollision::Depth() != wallDepth_) {
        stepBits_.clear();
        mapRevision_ = revision;
        staticFingerprint_ = fingerprint;
        wallCells_ = HeightMapCollision::Cells();
        wallWidth_ = HeightMapCollision::Width();
        wallDepth_ = HeightMapCollision::Depth();
    }
    for (StepBits& kept : stepBits_) {
        // Compares the bits, so a radius has to match exactly, and even a NaN finds its own entry
        // again.
        if (std::memcmp(&kept.radius, &radius, sizeof radius) == 0) {
            return kept.bits;
        }
    }
    constexpr size_t MostRadii = 8;   // agents come in a few sizes; more only costs memory
    if (stepBits_.size() >= MostRadii) {
        // Drops the entry created first, not the one unused longest. Erasing and adding move the
        // entries, so a returned reference is good only until the next call.
        stepBits_.erase(stepBits_.begin());
    }
    stepBits_.push_back({radius, std::vector<uint16_t>(size_t(width_) * height_, 0)});
    return stepBits_.back().bits;
}

bool PathfindGrid::FindPath(uint32_t startColumn, uint32_t startRow, uint32_t goalColumn, uint32_t goalRow,
                            float radius) {
    reset_();
    if (startColumn >= width_ || startRow >= height_ || goalColumn >= width_ || goalRow >= height_) {
        return false;
    }
    std::vector<uint16_t>& stepBits = stepBitsFor_(radius);
    // The start keeps estimate 0 from reset_, which no step of positive cost undercuts. Its parent
    // therefore stays null and ends the walk back along the path.
    PathfindNode* start = nodes_[size_t(startRow) * width_ + startColumn].get();
    start->state = 1;
    pushOpen_(start, true);
    const uint32_t goalIndex = goalRow * width_ + goalColumn;

    while (!open_.empty()) {
        PathfindNode* current = popCheapest_();
        if (current->index == goalIndex) {
            for (PathfindNode* node = current; node != nullptr; node = node->parent) {
                path_.push_back(node);
            }
            // For start A, then B and goal C, path_ holds C, B. When start and goal are the same
            // cell the search succeeds with an empty path.
            path_.pop_back();   // the start cell itself
            goal_ = current;
            return true;
        }
        const int column = int(current->index % width_);
        const int row = int(current->index / width_);
        uint16_t& steps = stepBits[current->index];
        for (unsigned s = 0; s < 8; ++s) {
            const Neighbour& step = Neighbours[s];
            const int nc = column + step.dc;
            const int nr = row + step.dr;
            if (nc < 0 || nr < 0 || uint32_t(nc) >= width_ || uint32_t(nr) >= height_) {
                continue;
            }
            float newCost = current->cost + step.cost;
            const float dx = std::fabs(float(goalColumn) - float(nc));
            const float dy = std::fabs(float(goalRow) - float(nr));
            // The remaining distance without obstacles: diagonal steps for the shorter axis,
            // straight ones for the rest. With dx 5 and dy 2 that is 3 + 2 * DiagonalCost.
            float newEstimate = newCost + std::max(dx, dy) - std::min(dx, dy) + DiagonalCost * std::min(dx, dy);
            const size_t index = size_t(nr) * width_ + size_t(nc);
            // Goes into cost and estimate alike, so the cells beyond a reserved one inherit it and
            // a detour can win. A count of 2 costs twice the penalty.
            const float penalty = ReservedPenalty * float(occupancy_[index]);
            newCost += penalty;
            newEstimate += penalty;
            PathfindNode* neighbour = nodes_[index].get();
            // The remaining distance of a cell is fixed, so comparing estimates compares costs. A
            // finished node passes too when a cheaper way turns up, and is then appended anew; on
            // a tie the first parent stays.
            if (!(neighbour->state == 0 || neighbour->estimate > newEstimate)) {
                continue;
            }
            if (avoidReserved_ && occupancy_[index] == 1) {
                continue;
            }
            // The walk test depends only on the two cells and the radius: kept once taken.
            const auto tested = uint16_t(1u << s);
            // The low byte records which steps were tested, the high byte which of them pass. For
            // s = 2 these are 0x0004 and 0x0400, so a refused step is remembered as well.
            // Reservations are checked outside these bits because they change between searches.
            if ((steps & tested) == 0) {
                const bool passes = walkable_(uint32_t(nc), uint32_t(nr), uint32_t(column), uint32_t(row), radius);
                steps = uint16_t(steps | tested | (passes ? tested << 8 : 0));
            }
            if ((steps & (tested << 8)) == 0) {
                continue;
            }
            const bool append = neighbour->state != 1;
            neighbour->estimate = newEstimate;
            neighbour->cost = newCost;
            neighbour->parent = current;
            neighbour->state = 1;
            pushOpen_(neighbour, append);
        }
        // Set after the neighbours are done; from here on pushOpen_ must not use the node's old
        // heap slot.
        current->state = 2;
    }
    return false;
}

bool PathfindGrid::HasClearance(uint32_t column, uint32_t row, float radius) const {
    if (radius <= 0.0f) {
        return true;
    }
    // Clearance counts in half cells: 3 at a half size of 0.25 admits a radius up to 0.75.
    return radius <= float(TileMap::Instance().Clearance(column, row)) * half_();
}

bool PathfindGrid::CanStep(uint32_t toColumn, uint32_t toRow, uint32_t fromColumn, uint32_t fromRow,
                           float radius) {
    // The bounds come first because they guard the index into occupancy_. Unlike the search, this
    // takes the walk test afresh each time.
    if (avoidReserved_ && toColumn < width_ && toRow < height_ &&
        occupancy_[size_t(toRow) * width_ + toColumn] == 1) {
        return false;
    }
    return walkable_(toColumn, toRow, fromColumn, fromRow, radius);
}

// The tests run from cheap to dear. The answer may depend only on the two cells, the radius and
// the world state that stepBitsFor_ compares; any further input would make the kept bits stale.
bool PathfindGrid::walkable_(uint32_t toColumn, uint32_t toRow, uint32_t fromColumn, uint32_t fromRow,
                             float radius) {
    const TileMap& map = TileMap::Instance();
    const uint32_t sub = std::max(map.Subdivisions(), 1u);
    // A step out of a pit is refused, while steps into one or within one go on to the other tests.
    // Dividing by the subdivisions finds the tile: with 2, cell 5 lies in tile 2.
    if ((map.CellFlags(fromColumn / sub, fromRow / sub) & PitFlag) != 0 &&
        (map.CellFlags(toColumn / sub, toRow / sub) & PitFlag) == 0) {
        return false;
    }
    if (!HasClearance(toColumn, toRow, radius)) {
        return false;
    }
    if (!probe_) {
        probe_ = std::make_unique<Probe>();
    }
    // One probe serves all radii, so both values are set before every test.
    probe_->sphere.radius_ = radius;
    probe_->sphere.boundingRadius_ = radius;
    const Talvek::Vector2 from = CellCenter(fromColumn, fromRow);
    const Talvek::Vector2 to = CellCenter(toColumn, toRow);
    PhysicsBody& body = probe_->body;
    body.previousPosition_ = body.position_;
    // The body stands at the centre of the first cell and its displacement reaches the second, so
    // the wall test sees the whole step and not just its end.
    body.position_ = Talvek::Vector3(from.x, 0.0f, from.y);
    body.displacement_ = Talvek::Vector3(to.x - from.x, 0.0f, to.y - from.y);
    if (HeightMapCollision::Resolve(probe_->movers, false)) {
        return false;
    }
    return !PhysicsWorld::Instance().SphereOverlapsStatic(probe_->sphere);
}

// Column 3 at a half size of 0.25 gives 7 * 0.25 = 1.75, the middle of 1.5 to 2. The vector's y
// carries the world's z.
Talvek::Vector2 PathfindGrid::CellCenter(uint32_t column, uint32_t row) const {
    const float s = half_();
    return Talvek::Vector2(float(2 * column + 1) * s, float(2 * row + 1) * s);
}

// The inverse of CellCenter: 1.75 over a size of 0.5 is 3.5, column 3. Positions off the map land
// in the nearest border cell, so the result alone does not tell whether the point was inside.
PathfindCell PathfindGrid::WorldToCell(float x, float z) const {
    const float size = 2.0f * half_();
    return PathfindCell{cellCoordinate(x, size, width_), cellCoordinate(z, size, height_)};
}

}  // namespace Quillmoor
