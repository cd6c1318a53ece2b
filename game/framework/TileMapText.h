// The text form of a tile map, as level designers write it in a ".map" source: decimal numbers
// separated by white space: width, depth and subdivisions; the cell flags in depth rows of
// width values, the first row the north one (z = depth - 1); the ground values (shape index +
// 256 × height code) in rows of the same order; the number of static obstacles, then radius, x
// and z of each. Parsing checks every number and the map's size; it is plain data with no
// shared state, so any thread may parse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Talvek {
class DataLocation;
}

namespace Quillmoor {

// A circle on the ground plane, in world units, that only shapes the clearance.
struct TileMapObstacle {
    float radius = 0.0f;
    float x = 0.0f;
    float z = 0.0f;
};

struct TileMapText {
    uint32_t width = 0;
    uint32_t depth = 0;
    uint32_t subdivisions = 0;
    // Per cell at z × width + x, as written (bits above the low byte or word kept).
    std::vector<uint32_t> flags;
    std::vector<uint32_t> ground;
    std::vector<TileMapObstacle> obstacles;

    // Reads the text of a map. False, with a log line naming the file, the value and the fault,
    // for a missing file, a missing or malformed number, a width or depth of 0, subdivisions
    // outside 1 to 255, or a map whose baked file would not fit 32-bit offsets.
    [[nodiscard]] bool Parse(const Talvek::DataLocation& file);
};

}  // namespace Quillmoor
