#include "game/framework/SaveRecord.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Quillmoor {

namespace {

void putFloat(char* at, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int b = 0; b < 4; ++b) {
        at[b] = static_cast<char>((bits >> (8 * b)) & 0xFFu);
    }
}

float getFloat(const char* at) {
    uint32_t bits = 0;
    for (int b = 0; b < 4; ++b) {
        bits |= uint32_t(static_cast<unsigned char>(at[b])) << (8 * b);
    }
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

SaveRecord SaveRecord::Read(const char* data, std::size_t size) {
    // The defaults are laid out first so that a short file keeps the bytes it does not hold.
    Bytes bytes = SaveRecord().Write();
    if (data != nullptr) {
        std::memcpy(bytes.data(), data, std::min(size, SIZE));
    }
    SaveRecord record;
    record.maxHealth = getFloat(bytes.data());
    record.maxMana = getFloat(bytes.data() + 4);
    const char* name = bytes.data() + NAME_OFFSET;
    record.name.assign(name, std::find(name, name + NAME_FIELD, '\0'));
    return record;
}

SaveRecord::Bytes SaveRecord::Write() const {
    Bytes bytes{};
    putFloat(bytes.data(), maxHealth);
    putFloat(bytes.data() + 4, maxMana);
    std::memcpy(bytes.data() + NAME_OFFSET, name.data(), std::min(name.size(), NAME_FIELD - 1));
    return bytes;
}

}  // namespace Quillmoor
