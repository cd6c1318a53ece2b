#include "game/framework/TileMap.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/DataLocation.h"
#include "game/framework/TileMapText.h"

namespace Quillmoor {

namespace {

constexpr uint32_t PointerCount = 4;
constexpr uint32_t HeaderSize = sizeof(TileMapHeader);

// The section sizes of a map: N cells, M sub-cells.
struct Sizes {
    uint64_t cells = 0;
    uint64_t subCells = 0;
};

Sizes sizesOf(uint64_t width, uint64_t depth, uint64_t subdivisions) {
    const uint64_t cells = width * depth;  // below 2^64 for 32-bit factors
    return {cells, cells * subdivisions * subdivisions};
}

}  // namespace

uint32_t TileMap::BakedSize(uint32_t width, uint32_t depth, uint32_t subdivisions) {
    if (width == 0 || depth == 0 || subdivisions == 0 || subdivisions > 255) {
        return 0;
    }
    // Baked pointers are 32-bit distances with a sign: a section must lie within 2 GiB of its
    // field, so the whole file stays below that.
    constexpr uint64_t largest = 0x7FFFFFFF;
    const uint64_t cells = uint64_t{width} * depth;
    if (cells > largest) {
        return 0;
    }
    const Sizes sizes = sizesOf(width, depth, subdivisions);
    const uint64_t total = HeaderSize + 3 * sizes.cells + 2 * sizes.subCells;
    return total > largest ? 0 : static_cast<uint32_t>(total);
}

bool TileMap::Load(const std::string& path) { return Load(Talvek::DataLocation(path)); }

bool TileMap::Load(const Talvek::DataLocation& file) {
    if (file.Invalid()) {
        Talvek::Log::Error("%s: no such tile map", file.Identifier().c_str());
        return false;
    }
    Talvek::BakedImage image;
    if (!image.Load(file) || !checkAndFix_(image)) {
        return false;
    }
    Unload();
    image_ = std::move(image);
    const auto* header = reinterpret_cast<const TileMapHeader*>(image_.Data());
    view_.width = header->width;
    view_.depth = header->depth;
    view_.subdivisions = header->subdivisions;
    view_.cellFlags = header->cellFlags.Get();
    view_.subCellFlags = header->subCellFlags.Get();
    view_.clearance = header->clearance.Get();
    view_.cellGround = header->cellGround.Get();
    halfSize_ = 0.5f / float(view_.subdivisions);
    baked_ = true;
    loaded_ = true;
    ++revision_;
    return true;
}

bool TileMap::checkAndFix_(Talvek::BakedImage& image) {
    auto* header = image.Record<TileMapHeader>(0, 1, "tile-map header");
    if (header == nullptr || !image.CheckCount(header->width, 1, UINT32_MAX, "width") ||
        !image.CheckCount(header->depth, 1, UINT32_MAX, "depth") ||
        !image.CheckCount(header->subdivisions, 1, 255, "subdivisions") ||
        !image.CheckCount(header->pointerCount, PointerCount, PointerCount, "pointer count")) {
        return false;
    }
    const char* name = image.Name().c_str();
    // Checked before the sub-cell count is formed from it, so that product cannot wrap.
    if (uint64_t{header->width} * header->depth > image.Size()) {
        Talvek::Log::Error("%s: a map of %u x %u cells does not fit in the file (%u bytes)", name, header->width,
                           header->depth, image.Size());
        return false;
    }
    const Sizes sizes = sizesOf(header->width, header->depth, header->subdivisions);
    struct Section {
        const char* what;
        Talvek::BakedPtr<uint8_t>* field;
        uint64_t bytes;
    };
    const Section sections[PointerCount] = {
        {"cell flags", &header->cellFlags, sizes.cells},
        {"sub-cell flags", &header->subCellFlags, sizes.subCells},
        {"clearance", &header->clearance, sizes.subCells},
        {"cell ground", &header->cellGround, 2 * sizes.cells},
    };
    // Every section is checked before any pointer is fixed, so a refused file is left as read.
    for (const Section& section : sections) {
        const auto offset = static_cast<uint32_t>(section.field->Raw());
        if (offset < HeaderSize) {
            Talvek::Log::Error("%s: the %s start at byte %u, inside the header", name, section.what, offset);
            return false;
        }
        if (uint64_t{offset} + section.bytes > image.Size()) {
            Talvek::Log::Error("%s: the %s of a %u x %u map with %u subdivisions (%llu bytes from byte %u) run past "
                               "the end of the file (%u bytes)",
                               name, section.what, header->width, header->depth, header->subdivisions,
                               static_cast<unsigned long long>(section.bytes), offset, image.Size());
            return false;
        }
    }
    for (const Section& section : sections) {
        if (!Talvek::BakeHelper::PointerFixup(image, section.field, 1, static_cast<uint32_t>(section.bytes))) {
            return false;
        }
    }
    return true;
}

void TileMap::Unload() {
    if (!loaded_) {
        return;
    }
    image_.Free();
    // The text form gives its memory back, not only its contents.
    for (std::vector<uint8_t>* array : {&cellFlags_, &cellGround_, &subCellFlags_, &clearance_}) {
        std::vector<uint8_t>().swap(*array);
    }
    view_ = TileMapView();
    loaded_ = false;
    baked_ = false;
    ++revision_;
}

bool TileMap::Create(uint32_t width, uint32_t depth, uint8_t subdivisions) {
    const uint32_t size = BakedSize(width, depth, subdivisions);
    if (size == 0) {
        Talvek::Log::Error("tile map: cannot create a map of %u x %u cells with %u subdivisions", width, depth,
                           unsigned{subdivisions});
        return false;
    }
    Unload();
    const Sizes sizes = sizesOf(width, depth, subdivisions);
    cellFlags_.assign(sizes.cells, 0);
    cellGround_.assign(2 * sizes.cells, 0);
    subCellFlags_.assign(sizes.subCells, 0);
    clearance_.assign(sizes.subCells, 0);
    view_.width = width;
    view_.depth = depth;
    view_.cellFlags = cellFlags_.data();
    view_.cellGround = cellGround_.data();
    view_.subCellFlags = subCellFlags_.data();
    view_.clearance = clearance_.data();
    loaded_ = true;
    baked_ = false;
    ++revision_;
    SetSubdivisions(subdivisions);
    return true;
}

void TileMap::SetSubdivisions(uint32_t s) {
    if (s == 0 || !loaded_) {
        return;
    }
    view_.subdivisions = s;
    halfSize_ = 0.5f / float(s);
    ++revision_;
}

bool TileMap::LoadText(const std::string& path) { return LoadText(Talvek::DataLocation(path)); }

bool TileMap::LoadText(const Talvek::DataLocation& file) {
    Unload();
    TileMapText text;
    return text.Parse(file) && LoadText(text);
}

bool TileMap::LoadText(const TileMapText& text) {
    if (text.subdivisions > 255 || !Create(text.width, text.depth, static_cast<uint8_t>(text.subdivisions))) {
        return false;
    }
    for (uint32_t z = 0; z < text.depth; ++z) {
        for (uint32_t x = 0; x < text.width; ++x) {
            const size_t cell = size_t{z} * text.width + x;
            for (uint32_t bit = 0; bit < 8; ++bit) {
                if ((text.flags[cell] >> bit & 1) != 0) {
                    SetCellFlag(x, z, bit, true);
                }
            }
            view_.cellGround[2 * cell] = static_cast<uint8_t>(text.ground[cell]);
            view_.cellGround[2 * cell + 1] = static_cast<uint8_t>(text.ground[cell] >> 8);
        }
    }
    ++revision_;
    return true;
}

void TileMap::SetCellFlag(uint32_t x, uint32_t z, uint32_t bit, bool on) {
    if (!insideCells_(x, z) || bit > 7) {
        return;
    }
    ++revision_;
    const auto mask = static_cast<uint8_t>(1u << bit);
    auto apply = [&](uint8_t& flags) { flags = on ? uint8_t(flags | mask) : uint8_t(flags & ~mask); };
    apply(view_.cellFlags[size_t{z} * view_.width + x]);

    const uint32_t s = view_.subdivisions;
    const uint32_t subWidth = view_.SubWidth();
    for (uint32_t j = 0; j < s; ++j) {
        for (uint32_t i = 0; i < s; ++i) {
            bool marked = false;
            switch (bit) {
            case 0: marked = i == s - 1; break;
            case 1: marked = j == s - 1; break;
            case 2: marked = i == 0; break;
            case 3: marked = j == 0; break;
            case 4: marked = i == j; break;
            case 5: marked = i + j == s - 1; break;
            default: marked = true; break;  // water and walkable cover the whole cell
            }
            if (marked) {
                const size_t c = size_t{x} * s + i;
                const size_t r = size_t{z} * s + j;
                apply(view_.subCellFlags[r * subWidth + c]);
            }
        }
    }
}

uint8_t TileMap::CellFlags(uint8_t& out, uint32_t x, uint32_t z) const {
    out = insideCells_(x, z) ? view_.cellFlags[size_t{z} * view_.width + x] : 0;
    return out;
}

uint8_t TileMap::CellFlags(uint32_t x, uint32_t z) const {
    uint8_t flags = 0;
    return CellFlags(flags, x, z);
}

uint8_t TileMap::SubCellFlags(uint8_t& out, uint32_t c, uint32_t r) const {
    out = insideSubCells_(c, r) ? view_.subCellFlags[size_t{r} * view_.SubWidth() + c] : 0;
    return out;
}

uint8_t TileMap::SubCellFlags(uint32_t c, uint32_t r) const {
    uint8_t flags = 0;
    return SubCellFlags(flags, c, r);
}

uint8_t TileMap::Clearance(uint32_t c, uint32_t r) const {
    return insideSubCells_(c, r) ? view_.clearance[size_t{r} * view_.SubWidth() + c] : 0;
}

uint8_t TileMap::GroundShape(uint32_t x, uint32_t z) const {
    if (!insideCells_(x, z)) {
        return 0;
    }
    const uint8_t shape = view_.cellGround[2 * (size_t{z} * view_.width + x)];
    return shape < ShapeCount ? shape : 0;
}

uint8_t TileMap::GroundCode(uint32_t x, uint32_t z) const {
    return insideCells_(x, z) ? view_.cellGround[2 * (size_t{z} * view_.width + x) + 1] : 0;
}

float TileMap::GroundHeight(uint32_t x, uint32_t z) const {
    return insideCells_(x, z) ? HeightOfCode(GroundCode(x, z)) : 0.0f;
}

Talvek::BakedImage TileMap::BakedCopy(const std::string& name) const {
    Talvek::BakedImage image;
    const uint32_t size = loaded_ ? BakedSize(view_.width, view_.depth, view_.subdivisions) : 0;
    if (size == 0) {
        return image;
    }
    image.Allocate(size, name);
    const Sizes sizes = sizesOf(view_.width, view_.depth, view_.subdivisions);
    auto* header = reinterpret_cast<TileMapHeader*>(image.Data());
    header->width = view_.width;
    header->depth = view_.depth;
    header->subdivisions = view_.subdivisions;
    header->pointerCount = PointerCount;
    // Sections in file order: cell flags, cell ground, sub-cell flags, clearance.
    uint8_t* at = reinterpret_cast<uint8_t*>(image.Data()) + HeaderSize;
    auto place = [&](Talvek::BakedPtr<uint8_t>& field, const uint8_t* source, uint64_t bytes) {
        std::memcpy(at, source, bytes);
        field.Set(at);
        at += bytes;
    };
    place(header->cellFlags, view_.cellFlags, sizes.cells);
    place(header->cellGround, view_.cellGround, 2 * sizes.cells);
    place(header->subCellFlags, view_.subCellFlags, sizes.subCells);
    place(header->clearance, view_.clearance, sizes.subCells);
    // The fields were set in this image, so the teardown's checks hold.
    if (!Talvek::BakeHelper::PointerTeardown(image, &header->cellFlags, PointerCount)) {
        image.Free();
    }
    return image;
}

}  // namespace Quillmoor
