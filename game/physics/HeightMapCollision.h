// The level's tile walls: keeps moving spheres out of the edges and diagonals of the tile
// map's walkable cells. The last collision phase of every physics step, and a pure test for
// probes elsewhere (respond = false on a probe body of the caller's own). The tile-wall state
// (width, depth and the cell-flag bytes, which stay the tile map's) is set by the physics
// world's build and by the tile-map compiler, and reset by the world's clear; without it
// every call answers false. The wall body and its shapes are program-long objects made on
// first use and moved from cell to cell during a walk; they make the walk non-reentrant.
// Update thread only; nothing here allocates after first use.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector3.h"

namespace Quillmoor {

class ColliderLine;
class ColliderSphere;
class PhysicsBody;

class HeightMapCollision {
public:
    static constexpr float WallRadius = 1.0f / 64.0f;   // thickness of lines and corners

    // An inclusive range of cells.
    struct Range {
        int lowX = 0;
        int highX = 0;
        int lowZ = 0;
        int highZ = 0;
    };

    // Sets the tile-wall state; (0, 0, null) resets it. cells holds width x depth flag
    // bytes, cell (x, z) at x + z x width, and must outlive the state.
    static void SetMap(unsigned width, unsigned depth, const uint8_t* cells);
    static unsigned Width();
    static unsigned Depth();
    static const uint8_t* Cells();

    // The cells that a circle swept from centre by displacement may reach, widened by 1/64
    // and clamped into the map.
    static Range CellRange(const Talvek::Vector3& centre, float radius,
                           const Talvek::Vector3& displacement);
    // Collides each sphere with the walls of the walkable cells it may reach this step
    // (airborne bodies by the airborne rules); true when any test hit. A disabled or static
    // body, one without CollisionLayerEnvironment or one that hardly moves is left alone.
    // Each mover is tested flattened to height 0 and gets its height back.
    static bool Resolve(const std::vector<ColliderSphere*>& movers, bool respond);
    // As Resolve, always responding, against the set edge bits only (no step test).
    static bool ResolveAirborne(const std::vector<ColliderSphere*>& movers);

    // The shared wall body: mass 0, CollisionLayerEnvironment only. A mover that hit a wall
    // has it in its touched list after the step.
    static PhysicsBody* WallBody();
    // Lines 0 to 3 are the cell's edges X = 1, Z = 1, X = 0, Z = 0; lines 4 and 5 the two
    // diagonals and lines 6 and 7 the same diagonals traversed the other way.
    static const std::array<ColliderLine, 8>& EdgeLines();
    // The two corner spheres of each edge and diagonal 0 to 5.
    static const std::array<std::array<const ColliderSphere*, 2>, 6>& CornerPairs();

private:
    static bool resolveOne_(const ColliderSphere& sphere, bool respond, bool airborne);
    static bool walkCell_(const ColliderSphere& sphere, int x, int z, bool respond, bool airborne);
    static bool testEdge_(const ColliderSphere& sphere, int edge, bool respond);
    // True when a clear edge between this walkable cell and its walkable neighbour blocks:
    // the ground on its two sides differs by half a height step or more.
    static bool stepBlocks_(int x, int z, int edge);
};

}  // namespace Quillmoor
