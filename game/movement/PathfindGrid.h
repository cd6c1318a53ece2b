// The one A* grid over the level's tile-map sub-cells that plans routes for steered enemies:
// one node per sub-cell, eight neighbours per cell. The open list is a heap ordered by
// estimate and then by the order in which nodes were appended, which takes nodes in exactly
// the order of one linear pass over an unsorted list (the earliest appended wins a tie).
// Process-wide (PathfindGrid::Instance); the steering system rebuilds it when a world with
// steering starts, writes the occupancy bytes of its agents' footprints and asks it for paths.
// The searches keep, per agent radius, the outcome of each cell's eight step tests against
// the tile map and the physics world (everything but the occupancy bytes); the kept bits are
// dropped whenever the tile map's revision, the tile walls or the physics grid's fingerprint
// (its static spheres) change, so a search sees what a live test would.
// Nodes are allocated once per Build; a search allocates only the growth of its lists.
// Update thread only; one search at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/templates/Singleton.h"

namespace Quillmoor {

class ColliderSphere;
class PhysicsBody;

// One cell's search state. Costs are in cell units (straight 1, diagonal 1.4142135).
struct PathfindNode {
    uint32_t index = 0;               // row × width + column; fixed when the node is made
    PathfindNode* parent = nullptr;   // predecessor on the best route so far
    float cost = 0.0f;                // from the start
    float estimate = 0.0f;            // cost plus the octile heuristic
    uint8_t state = 0;                // 0 unvisited, 1 open, 2 closed
};

// A cell of the grid: column along world X, row along world Z.
struct PathfindCell {
    uint32_t column = 0;
    uint32_t row = 0;
};

class PathfindGrid : public Talvek::Singleton<PathfindGrid> {
public:
    static constexpr float DiagonalCost = 1.4142135f;
    // Added to a step's cost per unit of the entered cell's occupancy byte.
    static constexpr float ReservedPenalty = 10.0f;
    // The tile flag of an area a path never leaves.
    static constexpr uint8_t PitFlag = 0x40;

    PathfindGrid(const PathfindGrid&) = delete;
    PathfindGrid& operator=(const PathfindGrid&) = delete;

    // Rebuilds the grid from the loaded tile map: fresh nodes, occupancy 0, no path or goal.
    // Without tile-map data the grid is emptied (0 × 0), so no search plans on another
    // level's grid.
    void Build();
    // A* from the start cell to the goal cell for a sphere of radius (world units); true when
    // the goal was reached, with the path (goal first, start cell left out) and the goal set.
    // A start or goal outside the grid fails at once with an empty path.
    [[nodiscard]] bool FindPath(uint32_t startColumn, uint32_t startRow, uint32_t goalColumn,
                                uint32_t goalRow, float radius);
    // A copy of the last path: goal first, the next cell to walk to last.
    std::vector<PathfindNode*> Path() const { return path_; }
    // The node the last successful search ended on; null otherwise.
    PathfindNode* Goal() const { return goal_; }
    // True when a sphere of radius may step from the from-cell to its neighbouring to-cell:
    // not out of a pit area, not into a reserved cell while avoidReserved_ is set, enough
    // clearance, no tile wall in the sweep and no static sphere overlapped.
    bool CanStep(uint32_t toColumn, uint32_t toRow, uint32_t fromColumn, uint32_t fromRow, float radius);
    // True when radius ≤ the sub-cell's clearance × the sub-cell half size (0 outside the map);
    // a radius of 0 or less always passes.
    bool HasClearance(uint32_t column, uint32_t row, float radius) const;
    // The world (x, z) of the cell's centre, as (x, y).
    Talvek::Vector2 CellCenter(uint32_t column, uint32_t row) const;
    // The cell holding world (x, z); past the far edges the last column or row, negative or
    // NaN coordinates column or row 0.
    PathfindCell WorldToCell(float x, float z) const;
    // Frees the nodes and every list; the grid is 0 × 0 afterwards.
    void Shutdown();

    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    PathfindNode* Node(uint32_t index) const { return index < nodes_.size() ? nodes_[index].get() : nullptr; }

    // Read and written by the steering system: one byte per cell, 0 free, 1 reserved.
    std::vector<int8_t> occupancy_;
    // When set, a cell whose occupancy byte is 1 cannot be entered; set before a search.
    bool avoidReserved_ = false;

private:
    friend class Talvek::Singleton<PathfindGrid>;
    PathfindGrid();
    ~PathfindGrid();

    void clear_();
    void reset_();
    PathfindNode* popCheapest_();
    // Appends a node to the open list (a later append loses a tie), or moves an open node
    // whose estimate fell to its place.
    void pushOpen_(PathfindNode* node, bool append);
    void siftUp_(uint32_t slot);
    void siftDown_(uint32_t slot);
    bool before_(const PathfindNode* a, const PathfindNode* b) const;
    // Everything of CanStep but the occupancy rule.
    bool walkable_(uint32_t toColumn, uint32_t toRow, uint32_t fromColumn, uint32_t fromRow, float radius);
    // The kept step bits for radius, emptied first when what they were taken from changed.
    std::vector<uint16_t>& stepBitsFor_(float radius);
    // Half the edge of a sub-cell, from the tile map.
    float half_() const;

    struct Probe;

    uint32_t width_ = 0;
    uint32_t height_ = 0;
    std::vector<std::unique_ptr<PathfindNode>> nodes_;
    std::vector<PathfindNode*> open_;
    std::vector<PathfindNode*> path_;
    PathfindNode* goal_ = nullptr;
    std::unique_ptr<Probe> probe_;   // made on the first CanStep
    std::vector<uint32_t> order_;      // per node: when it was last appended to the open list
    std::vector<uint32_t> heapSlot_;   // per node: its place in open_ while it is open
    uint32_t appended_ = 0;

    // Per radius and cell: bit s of the low byte says step s (in the neighbours' order) was
    // tested, bit s of the high byte that it passed.
    struct StepBits {
        float radius;
        std::vector<uint16_t> bits;
    };
    std::vector<StepBits> stepBits_;
    uint64_t mapRevision_ = 0;
    uint64_t staticFingerprint_ = 0;
    const uint8_t* wallCells_ = nullptr;
    uint32_t wallWidth_ = 0, wallDepth_ = 0;
};

}  // namespace Quillmoor
