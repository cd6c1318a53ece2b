// Procedural surface patterns for the texture baker: grass, stone, mud, dead wood, reeds and
// dark water, each drawn from a seed between two colours, tiling seamlessly at the texture's
// edges. The same name, seed, colours and size always give the same pixels. Plain functions;
// any thread may call them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Talvek::Bake {

// The pattern names DrawPattern knows, for messages.
const char* PatternNames();
// Fills width x height RGBA pixels (top row first) with the named pattern between the colours
// low and high; false, with pixels untouched, for an unknown name.
bool DrawPattern(const std::string& name, uint32_t seed, const uint8_t low[4], const uint8_t high[4], uint32_t width,
                 uint32_t height, std::vector<uint8_t>& pixels);

}  // namespace Talvek::Bake
