#include "game/framework/TileMapText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/DataLocation.h"
#include "game/framework/TileMap.h"

namespace Quillmoor {

namespace {

// Hands out the white-space separated words of a text one by one and reads them as numbers;
// the first fault is logged with the file's name and what the number was for.
class NumberReader {
public:
    NumberReader(const char* text, size_t size, const std::string& name) : text_(text, size), name_(name) {}

    bool Unsigned(uint32_t& out, const std::string& what) {
        std::string_view word;
        if (!next_(word, what)) {
            return false;
        }
        uint64_t value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, 10);
        if (error != std::errc() || end != word.data() + word.size() || value > UINT32_MAX) {
            return malformed_(word, what, "is not an unsigned 32-bit number");
        }
        out = static_cast<uint32_t>(value);
        return true;
    }

    bool Float(float& out, const std::string& what) {
        std::string_view word;
        if (!next_(word, what)) {
            return false;
        }
        float value = 0.0f;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) {
            return malformed_(word, what, "is not a finite number");
        }
        out = value;
        return true;
    }

private:
    bool next_(std::string_view& word, const std::string& what) {
        const char* blanks = " \t\r\n\v\f";
        const size_t start = text_.find_first_not_of(blanks, at_);
        if (start == std::string_view::npos) {
            Talvek::Log::Error("%s: the text ends where the %s should be", name_.c_str(), what.c_str());
            return false;
        }
        size_t end = text_.find_first_of(blanks, start);
        if (end == std::string_view::npos) {
            end = text_.size();
        }
        word = text_.substr(start, end - start);
        at_ = end;
        return true;
    }

    bool malformed_(std::string_view word, const std::string& what, const char* fault) const {
        // Long garbage is cut so that the line stays readable.
        const int shown = static_cast<int>(word.size() < 24 ? word.size() : 24);
        Talvek::Log::Error("%s: the %s \"%.*s%s\" %s", name_.c_str(), what.c_str(), shown, word.data(),
                           word.size() > 24 ? "..." : "", fault);
        return false;
    }

    std::string_view text_;
    const std::string& name_;
    size_t at_ = 0;
};

std::string cellName(const char* what, uint32_t x, uint32_t z) {
    return std::string(what) + " of cell (" + std::to_string(x) + ", " + std::to_string(z) + ")";
}

// One grid of width × depth values, north row first, stored at z × width + x.
bool readGrid(NumberReader& reader, const TileMapText& map, const char* what, std::vector<uint32_t>& grid) {
    grid.assign(size_t{map.width} * map.depth, 0);
    for (uint32_t row = 0; row < map.depth; ++row) {
        const uint32_t z = map.depth - 1 - row;
        for (uint32_t x = 0; x < map.width; ++x) {
            if (!reader.Unsigned(grid[size_t{z} * map.width + x], cellName(what, x, z))) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool TileMapText::Parse(const Talvek::DataLocation& file) {
    *this = TileMapText();
    const std::string& name = file.Identifier();
    if (file.Invalid()) {
        Talvek::Log::Error("%s: no such tile map", name.c_str());
        return false;
    }
    NumberReader reader(file.Memory(), file.Size(), name);
    if (!reader.Unsigned(width, "width") || !reader.Unsigned(depth, "depth") ||
        !reader.Unsigned(subdivisions, "subdivisions")) {
        return false;
    }
    if (width == 0 || depth == 0) {
        Talvek::Log::Error("%s: a map of %u x %u cells has no ground", name.c_str(), width, depth);
        return false;
    }
    if (subdivisions == 0 || subdivisions > 255) {
        Talvek::Log::Error("%s: subdivisions %u lie outside 1..255", name.c_str(), subdivisions);
        return false;
    }
    if (TileMap::BakedSize(width, depth, subdivisions) == 0) {
        Talvek::Log::Error("%s: a map of %u x %u cells with %u subdivisions is too large for a baked file",
                           name.c_str(), width, depth, subdivisions);
        return false;
    }
    // The grids are not sized before their numbers are read, so a header that claims a huge
    // map cannot make the reader allocate more than the text holds.
    const size_t cells = size_t{width} * depth;
    if (cells > file.Size()) {
        Talvek::Log::Error("%s: a map of %u x %u cells needs more numbers than the text holds", name.c_str(),
                           width, depth);
        return false;
    }
    if (!readGrid(reader, *this, "flag", flags) || !readGrid(reader, *this, "ground value", ground)) {
        return false;
    }
    uint32_t count = 0;
    if (!reader.Unsigned(count, "obstacle count")) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        TileMapObstacle obstacle;
        const std::string which = " of obstacle " + std::to_string(i);
        if (!reader.Float(obstacle.radius, "radius" + which) || !reader.Float(obstacle.x, "x" + which) ||
            !reader.Float(obstacle.z, "z" + which)) {
            return false;
        }
        obstacles.push_back(obstacle);
    }
    return true;
}

}  // namespace Quillmoor
