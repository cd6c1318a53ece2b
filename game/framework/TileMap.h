// The walkable ground of the current level: a grid of one-unit cells, each with a flag byte
// (edge and diagonal walls, water, walkable) and a ground shape and height code, and a finer
// grid of S × S sub-cells per cell with flags and a clearance value for path finding.
// One process-wide instance (TileMap::Instance), created on first use and deleted at exit.
// The data comes either as one baked block read from a file (Load), checked before it is used,
// or as four arrays built from text by the tile-map compiler (Create, LoadText); readers see
// one view of either (View). Load and Unload run on the main thread at the frame handshake;
// the readers and SetCellFlag on the update thread. Nothing locks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/data/BakedPtr.h"
#include "engine/foundation/templates/Singleton.h"

namespace Talvek {
class DataLocation;
}

namespace Quillmoor {

struct TileMapText;

// Cell and sub-cell flag bits.
namespace TileFlag {
constexpr uint8_t WallEast = 0x01;       // wall on the +x edge
constexpr uint8_t WallNorth = 0x02;      // wall on the +z edge
constexpr uint8_t WallWest = 0x04;       // wall on the -x edge
constexpr uint8_t WallSouth = 0x08;      // wall on the -z edge
constexpr uint8_t DiagonalRising = 0x10; // wall from (0, 0) to (1, 1) of the cell
constexpr uint8_t DiagonalFalling = 0x20;// wall from (0, 1) to (1, 0) of the cell
constexpr uint8_t Water = 0x40;
constexpr uint8_t Walkable = 0x80;       // the cell belongs to the level's ground
}  // namespace TileFlag

// The 32-byte header of a baked tile map, as it lies at the start of the file. On disk the
// four pointers are offsets from the start of the file; after the load's fix-up they are
// BakedPtr fields.
struct TileMapHeader {
    uint32_t width;
    uint32_t depth;
    uint32_t subdivisions;
    uint32_t pointerCount;  // 4 in a baked file
    Talvek::BakedPtr<uint8_t> cellFlags;     // width × depth bytes
    Talvek::BakedPtr<uint8_t> subCellFlags;  // (width × S) × (depth × S) bytes
    Talvek::BakedPtr<uint8_t> clearance;     // same size and indexing as the sub-cell flags
    Talvek::BakedPtr<uint8_t> cellGround;    // width × depth pairs: shape index, height code
};
static_assert(sizeof(TileMapHeader) == 32);

// What readers see of the loaded map, whichever form holds it. Cell (x, z) is at z × width + x,
// sub-cell (c, r) at r × (width × S) + c; cellGround holds two bytes per cell.
struct TileMapView {
    uint32_t width = 0;
    uint32_t depth = 0;
    uint32_t subdivisions = 0;
    uint8_t* cellFlags = nullptr;
    uint8_t* subCellFlags = nullptr;
    uint8_t* clearance = nullptr;
    uint8_t* cellGround = nullptr;

    uint32_t SubWidth() const { return width * subdivisions; }
    uint32_t SubDepth() const { return depth * subdivisions; }
};

class TileMap : public Talvek::Singleton<TileMap> {
public:
    // World units per step of a cell's height code.
    static constexpr float HeightScale = 0.5f;
    // The height code of ground at height 0.
    static constexpr unsigned GroundLevelCode = 128;
    // The number of ground shapes; a larger shape index reads as shape 0.
    static constexpr unsigned ShapeCount = 17;

    TileMap(const TileMap&) = delete;
    TileMap& operator=(const TileMap&) = delete;

    // Loads the baked tile map at the virtual path. A missing file returns false and keeps the
    // current map; a file that fails its checks (size, header, section bounds) is refused with a
    // log line naming the file and the fault, returns false and also keeps the current map.
    [[nodiscard]] bool Load(const std::string& path);
    // The same for bytes already read.
    [[nodiscard]] bool Load(const Talvek::DataLocation& file);
    // Frees the map's data, in either form; the half size keeps its value. No effect without data.
    void Unload();

    // Builds an empty map (every byte zero) in the text form; false, changing nothing, for
    // subdivisions 0, a width or depth of 0, or sizes whose baked file would not fit 32-bit
    // offsets.
    [[nodiscard]] bool Create(uint32_t width, uint32_t depth, uint8_t subdivisions);
    // Reads a text tile map into the text form: the map is unloaded first, and a file that is
    // missing or malformed leaves it empty and returns false with a log line naming the file,
    // the value and the fault.
    [[nodiscard]] bool LoadText(const std::string& path);
    [[nodiscard]] bool LoadText(const Talvek::DataLocation& file);
    // Fills the text form from parsed text (cell flags through SetCellFlag, ground values).
    [[nodiscard]] bool LoadText(const TileMapText& text);
    // Fills the clearance of every walkable sub-cell off the diagonals with the number of
    // growth steps (1 to 126, 127 for none) a probe circle centred on it takes before it meets a
    // tile wall (counted) or a static collider of the physics world (not counted); every other
    // sub-cell gets 0. Runs the process-wide physics, so never while a level is loaded.
    void ComputeClearance();

    // Stores s in the data and sets the half size to 0.5 / s; s = 0 changes nothing.
    void SetSubdivisions(uint32_t s);
    // Sets or clears one bit (0 to 7) of the cell's flags and of the sub-cells that bit marks:
    // the east, north, west or south line for bits 0 to 3, a diagonal for bits 4 and 5, all of
    // them for water and walkable. Cells outside the map and bits of 8 and above change nothing.
    void SetCellFlag(uint32_t x, uint32_t z, uint32_t bit, bool on);

    // The flags of cell (x, z), also written to out; 0 outside the map (negative values passed
    // as unsigned are outside) or without data.
    uint8_t CellFlags(uint8_t& out, uint32_t x, uint32_t z) const;
    uint8_t CellFlags(uint32_t x, uint32_t z) const;
    // The flags of sub-cell (c, r), also written to out; 0 outside the sub-cell grid.
    uint8_t SubCellFlags(uint8_t& out, uint32_t c, uint32_t r) const;
    uint8_t SubCellFlags(uint32_t c, uint32_t r) const;
    // The clearance of sub-cell (c, r); 0 outside.
    uint8_t Clearance(uint32_t c, uint32_t r) const;
    // The ground shape index (0 to 16; larger stored values read as 0) and the height code of
    // cell (x, z); 0 outside.
    uint8_t GroundShape(uint32_t x, uint32_t z) const;
    uint8_t GroundCode(uint32_t x, uint32_t z) const;
    // The ground height of cell (x, z) in world units: (code - 128) × 0.5; 0 outside.
    float GroundHeight(uint32_t x, uint32_t z) const;
    // The height a height code stands for.
    static float HeightOfCode(uint8_t code) { return (float(code) - float(GroundLevelCode)) * HeightScale; }

    // Changes with every write to the map's data (load, unload, create, flags, clearance,
    // subdivisions), so a reader can keep what it derived from the map until it moves.
    uint64_t Revision() const { return revision_; }

    // True while a map is loaded, in either form.
    bool Loaded() const { return loaded_; }
    // True when the loaded map is a baked block.
    bool Baked() const { return baked_; }
    // The loaded map; null without data.
    const TileMapView* View() const { return loaded_ ? &view_ : nullptr; }
    uint32_t Width() const { return view_.width; }
    uint32_t Depth() const { return view_.depth; }
    uint32_t Subdivisions() const { return view_.subdivisions; }
    // Half the edge of a sub-cell: 0.5 / S of the last map with S ≠ 0, else 0.
    float SubCellHalfSize() const { return halfSize_; }

    // The size in bytes of the baked file of a map, or 0 when it would not fit 32-bit offsets
    // (or W, D or S is 0).
    static uint32_t BakedSize(uint32_t width, uint32_t depth, uint32_t subdivisions);
    // The baked image of the loaded map (header with file offsets, then the sections); empty
    // without data.
    Talvek::BakedImage BakedCopy(const std::string& name) const;

private:
    friend class Talvek::Singleton<TileMap>;
    TileMap() = default;
    ~TileMap() { Unload(); }

    // Checks a baked image and fixes up its pointers; false (logged) leaves the image unusable.
    static bool checkAndFix_(Talvek::BakedImage& image);
    bool insideCells_(uint32_t x, uint32_t z) const { return loaded_ && x < view_.width && z < view_.depth; }
    bool insideSubCells_(uint32_t c, uint32_t r) const {
        return loaded_ && c < view_.SubWidth() && r < view_.SubDepth();
    }

    bool loaded_ = false;
    bool baked_ = false;
    uint64_t revision_ = 0;
    float halfSize_ = 0.0f;
    TileMapView view_;
    // The baked form: one block.
    Talvek::BakedImage image_;
    // The text form: four arrays.
    std::vector<uint8_t> cellFlags_;
    std::vector<uint8_t> cellGround_;
    std::vector<uint8_t> subCellFlags_;
    std::vector<uint8_t> clearance_;
};

}  // namespace Quillmoor
