#include "tools/bakers/TexturePattern.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace Talvek::Bake {

namespace {

// A 32-bit integer hash of a lattice point and the seed, as a value in 0..1.
float hash(uint32_t seed, int32_t x, int32_t y) {
    uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^ static_cast<uint32_t>(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

int32_t wrap(int32_t v, int32_t period) { return ((v % period) + period) % period; }

// Smooth value noise over a lattice of period cells across the unit square, so that it tiles.
float noise(uint32_t seed, float u, float v, int32_t period) {
    const float x = u * float(period), y = v * float(period);
    const int32_t x0 = int32_t(std::floor(x)), y0 = int32_t(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const auto at = [&](int32_t dx, int32_t dy) {
        return hash(seed, wrap(x0 + dx, period), wrap(y0 + dy, period));
    };
    const float top = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
    const float bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
    return top + (bottom - top) * sy;
}

// Four octaves of noise, from period cells upward; about 0..1.
float layered(uint32_t seed, float u, float v, int32_t period) {
    float sum = 0, weight = 0, amplitude = 1;
    for (int octave = 0; octave < 4; ++octave) {
        sum += noise(seed + uint32_t(octave) * 101u, u, v, period << octave) * amplitude;
        weight += amplitude;
        amplitude *= 0.5f;
    }
    return sum / weight;
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Each pattern gives, for a point of the unit square, how far from low toward high it lies.
using Shade = std::function<float(uint32_t seed, float u, float v)>;

float grass(uint32_t seed, float u, float v) {
    // Patches of lighter and darker turf with fine blades standing out of them.
    const float patches = layered(seed, u, v, 4);
    const float blades = noise(seed + 7u, u, v * 0.25f, 64);
    return clamp01(0.15f + 0.6f * patches + 0.45f * (blades - 0.5f));
}

float stone(uint32_t seed, float u, float v) {
    // Flagstones in offset rows, each of its own shade, with dark joints between them.
    constexpr int Rows = 4, Columns = 4;
    const float y = v * Rows;
    const int32_t row = int32_t(std::floor(y));
    const float x = u * Columns + (row % 2 != 0 ? 0.5f : 0.0f);
    const int32_t column = wrap(int32_t(std::floor(x)), Columns);
    const float fx = x - std::floor(x), fy = y - float(row);
    const float edge = std::min(std::min(fx, 1 - fx), std::min(fy, 1 - fy));
    const float joint = clamp01(edge / 0.06f);
    const float face = 0.35f + 0.4f * hash(seed, column, row) + 0.25f * (layered(seed + 3u, u, v, 8) - 0.5f);
    return clamp01(face * joint);
}

float mud(uint32_t seed, float u, float v) {
    // Broad wet and dry blotches with darker puddles where the noise runs low.
    const float blotches = layered(seed, u, v, 3);
    const float puddles = noise(seed + 11u, u, v, 5);
    return clamp01(blotches * 0.9f + 0.2f - std::max(0.0f, 0.35f - puddles) * 1.5f);
}

float deadWood(uint32_t seed, float u, float v) {
    // Grey planks running up the texture, their grain wavering, with dark cracks between them.
    constexpr int Planks = 4;
    const float x = u * Planks;
    const int32_t plank = int32_t(std::floor(x));
    const float fx = x - float(plank);
    const float grain = 0.5f + 0.5f * std::sin((fx * 9.0f + 3.0f * layered(seed, u, v, 2)) * 3.14159265f);
    const float crack = clamp01(std::min(fx, 1 - fx) / 0.05f);
    const float tone = 0.4f + 0.3f * hash(seed, wrap(plank, Planks), 0);
    return clamp01((tone + 0.3f * grain - 0.15f) * crack);
}

float reeds(uint32_t seed, float u, float v) {
    // Thin stalks standing up out of dark water, some taller than others.
    constexpr int Stalks = 24;
    const float x = u * Stalks;
    const int32_t stalk = int32_t(std::floor(x));
    const float fx = x - float(stalk);
    const float lean = (hash(seed, wrap(stalk, Stalks), 1) - 0.5f) * 0.3f;
    const float width = 0.18f + 0.2f * hash(seed, wrap(stalk, Stalks), 2);
    const bool on = std::fabs(fx - 0.5f - lean * (v - 0.5f)) < width;
    const float water = 0.12f * layered(seed + 5u, u, v, 4);
    return on ? clamp01(0.45f + 0.5f * noise(seed + 9u, u, v, 8)) : water;
}

float darkWater(uint32_t seed, float u, float v) {
    // Slow, low ripples: soft bands bent by noise.
    const float bend = layered(seed, u, v, 3);
    const float band = 0.5f + 0.5f * std::sin((v * 6.0f + bend * 2.0f) * 2.0f * 3.14159265f);
    return clamp01(0.25f * band + 0.6f * bend - 0.1f);
}

struct Pattern {
    const char* name;
    float (*shade)(uint32_t, float, float);
};

constexpr Pattern Patterns[] = {{"Grass", grass}, {"Stone", stone},   {"Mud", mud},
                                {"DeadWood", deadWood}, {"Reeds", reeds}, {"DarkWater", darkWater}};

}  // namespace

const char* PatternNames() { return "Grass, Stone, Mud, DeadWood, Reeds, DarkWater"; }

bool DrawPattern(const std::string& name, uint32_t seed, const uint8_t low[4], const uint8_t high[4], uint32_t width,
                 uint32_t height, std::vector<uint8_t>& pixels) {
    const Pattern* pattern = nullptr;
    for (const Pattern& known : Patterns) {
        pattern = name == known.name ? &known : pattern;
    }
    if (pattern == nullptr) {
        return false;
    }
    pixels.assign(size_t{width} * height * 4, 0);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const float f = pattern->shade(seed, (float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height));
            for (int c = 0; c < 4; ++c) {
                pixels[(size_t{y} * width + x) * 4 + c] =
                    static_cast<uint8_t>(std::lround(low[c] + (high[c] - low[c]) * f));
            }
        }
    }
    return true;
}

}  // namespace Talvek::Bake
