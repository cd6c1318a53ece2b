// Writes values at fixed byte offsets into a mapped constant buffer: the offsets are the
// contract with the light and pass shaders' uniform blocks. Main thread, between Map and Unmap.
#pragma once

#include <cstring>

#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/math/Vector4.h"

namespace Quillmoor {

class LightConstants {
public:
    explicit LightConstants(void* mapped) : bytes_(static_cast<unsigned char*>(mapped)) {}

    template <class T>
    void Put(unsigned offset, const T& value) {
        std::memcpy(bytes_ + offset, &value, sizeof(T));
    }

    // A light colour as the shaders take it: each channel squared, alpha 0.2.
    static Talvek::Color LightColour(const Talvek::Color& colour) {
        Talvek::Color squared = colour.ColorSRGB();
        squared.a = 0.2f;
        return squared;
    }
    static Talvek::Vector4 Point(const Talvek::Vector3& p) { return Talvek::Vector4(p.x, p.y, p.z, 1); }

private:
    unsigned char* bytes_;
};

}  // namespace Quillmoor
