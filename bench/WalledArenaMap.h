// The tile map of the enemy benchmarks' arenas: side × side walkable cells of two sub-cells,
// walled round the edge, with the clearance measured. Main thread only, before the world.
#pragma once

#include <cstdint>

#include "game/framework/TileMap.h"

namespace Quillmoor {

// False when the map cannot be made.
inline bool BuildWalledArenaMap(uint32_t side) {
    TileMap& map = TileMap::Instance();
    if (!map.Create(side, side, 2)) {
        return false;
    }
    for (uint32_t z = 0; z < side; ++z) {
        for (uint32_t x = 0; x < side; ++x) {
            map.SetCellFlag(x, z, 7, true);
            map.SetCellFlag(x, z, 0, x == side - 1);
            map.SetCellFlag(x, z, 2, x == 0);
            map.SetCellFlag(x, z, 1, z == side - 1);
            map.SetCellFlag(x, z, 3, z == 0);
        }
    }
    map.ComputeClearance();
    return true;
}

}  // namespace Quillmoor
