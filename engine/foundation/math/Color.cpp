#include "engine/foundation/math/Color.h"

namespace Talvek {

namespace {

// Truncated toward zero and kept to one byte; a 64-bit integer holds any channel a
// colour plausibly carries, so out-of-range values wrap instead of overflowing.
uint32_t channelByte(float value) {
    return static_cast<uint32_t>(static_cast<int64_t>(value)) & 0xFFu;
}

}  // namespace

uint32_t Color::ColorU32() const {
    return channelByte(r * a * 255.0f) | channelByte(g * a * 255.0f) << 8 |
           channelByte(b * a * 255.0f) << 16 | channelByte(a * 255.0f) << 24;
}

}  // namespace Talvek
