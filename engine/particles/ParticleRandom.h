// The uniform draw of the particle code: r / 32767 x (b - a) + a with r from the engine's
// shared generator, so both ends can be drawn. It is Math::Random's draw, inlined in float:
// a spawn and a key change take several draws each, for thousands of particles a frame.
#pragma once

#include "engine/foundation/math/Random.h"

namespace Talvek::ParticleRandom {

inline float Uniform(float a, float b) {
    const float unit = static_cast<float>(Random::Shared().Next()) / static_cast<float>(Random::MAX);
    return unit * (b - a) + a;
}

}  // namespace Talvek::ParticleRandom
