// What the tile-map fuzz targets do with one input: load it as a baked map or parse it as a
// text map, then read every cell and sub-cell, change flags and write the map back out. Shared
// by the libFuzzer targets and the bounded mutation test of the normal suite, so a crash found
// once stays a regression case.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "engine/foundation/data/DataLocation.h"
#include "game/framework/TileMap.h"
#include "game/framework/TileMapText.h"

namespace Quillmoor::Fuzz {

inline Talvek::DataLocation tileMapFile(const uint8_t* data, size_t size) {
    return Talvek::DataLocation(reinterpret_cast<char*>(const_cast<uint8_t*>(data)), static_cast<unsigned>(size),
                                "fuzz.map", false);
}

// Reads every byte a reader may reach and flips flags through the public operations.
inline void exerciseTileMap(TileMap& map) {
    const TileMapView* view = map.View();
    unsigned sum = 0;
    for (uint32_t z = 0; z <= view->depth; ++z) {
        for (uint32_t x = 0; x <= view->width; ++x) {
            sum += map.CellFlags(x, z) + map.GroundShape(x, z) + map.GroundCode(x, z);
        }
    }
    for (uint32_t r = 0; r <= view->SubDepth(); ++r) {
        for (uint32_t c = 0; c <= view->SubWidth(); ++c) {
            sum += map.SubCellFlags(c, r) + map.Clearance(c, r);
        }
    }
    for (uint32_t bit = 0; bit < 10; ++bit) {
        map.SetCellFlag(bit % view->width, bit % view->depth, bit, (sum & 1) != 0);
    }
    map.SetCellFlag(uint32_t(-1), 0, 7, true);
}

// A map that loads must come back whole from its own baked copy.
inline void roundTrip(TileMap& map) {
    const Talvek::BakedImage copy = map.BakedCopy("fuzz copy");
    const auto* bytes = reinterpret_cast<const uint8_t*>(copy.Data());
    if (copy.Empty() || !map.Load(tileMapFile(bytes, copy.Size()))) {
        std::abort();
    }
}

inline void FuzzTileMapBaked(const uint8_t* data, size_t size) {
    TileMap& map = TileMap::Instance();
    map.Unload();
    if (map.Load(tileMapFile(data, size))) {
        exerciseTileMap(map);
        roundTrip(map);
    }
    map.Unload();
}

inline void FuzzTileMapText(const uint8_t* data, size_t size) {
    TileMapText text;
    if (!text.Parse(tileMapFile(data, size))) {
        return;
    }
    // Big maps are valid but only cost time here: the sizes were checked by the parser.
    if (TileMap::BakedSize(text.width, text.depth, text.subdivisions) > (1u << 22)) {
        return;
    }
    TileMap& map = TileMap::Instance();
    if (!map.LoadText(text)) {
        std::abort();  // parsed text always fits the map
    }
    exerciseTileMap(map);
    roundTrip(map);
    map.Unload();
}

}  // namespace Quillmoor::Fuzz
