// The save game's record, the whole of the file "GameData.bin": 1,024 bytes, little-endian:
// the player's maximum health and maximum mana as floats, a NUL-terminated name of up to 255
// characters (the world file to continue from) in a 256-byte field, and 760 reserved bytes
// written as zero and never read. A pure value with a pure read and write pair: no files here.
// Any thread.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace Quillmoor {

struct SaveRecord {
    static constexpr std::size_t SIZE = 1024;
    static constexpr std::size_t NAME_OFFSET = 8;
    static constexpr std::size_t NAME_FIELD = 256;   // 255 characters and the NUL
    static constexpr float DEFAULT_STAT = 100.0f;
    static constexpr float NO_PLAYER = -1.0f;        // saved while no player existed

    using Bytes = std::array<char, SIZE>;

    float maxHealth = DEFAULT_STAT;
    float maxMana = DEFAULT_STAT;
    std::string name;

    // The defaults with the first size bytes of data laid over them: a shorter file replaces
    // only the bytes it holds. The name is the field's characters up to its first NUL (all
    // 256 when it has none).
    static SaveRecord Read(const char* data, std::size_t size);
    // The 1,024 bytes of the record; the name is cut to 255 characters, the rest is zero.
    Bytes Write() const;
};

}  // namespace Quillmoor
