// The records of a baked shader program (".sdr.bin"): a header naming the two shader files,
// a table of constant buffers and, per buffer, its constants in the order the buffer packs
// them. Little-endian; pointer fields are BakedPtr (file offsets until fixed up).
// Fixup validates a whole image before the program uses it; images belong to one thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/data/BakedPtr.h"

namespace Talvek {

struct ShaderConstantData {
    enum Type : uint32_t { Float = 0, Float2 = 1, Float3 = 2, Float4 = 3, Matrix4 = 4 };
    enum BuiltIn : uint32_t {
        World = 0,
        View = 1,
        Projection = 2,
        ProjectionView = 3,
        ProjectionViewWorld = 4,
        ITWorld = 5,
        Time = 6,
        ScreenParams = 7,
        EyePosition = 8,
    };
    static constexpr uint8_t BuiltInFlag = 0x01;
    static constexpr uint32_t TypeCount = 5;
    static constexpr uint32_t BuiltInCount = 9;

    // Bytes of one element of a type code (0 for an unknown code).
    static uint32_t ElementSize(uint32_t type);
    // Bytes the constant occupies in its buffer.
    uint32_t Size() const { return ElementSize(type) * elementCount; }
    bool IsBuiltIn() const { return (flags & BuiltInFlag) != 0; }

    char name[64];
    uint8_t flags;
    uint8_t unused[3];
    uint32_t type;
    uint32_t builtIn;
    uint32_t elementCount;
    uint32_t fixupCount;
    BakedPtr<uint8_t> value;
};

struct ShaderBufferData {
    char name[64];
    uint32_t constantCount;
    uint32_t fixupCount;
    BakedPtr<ShaderConstantData> constants;
};

struct ShaderProgramData {
    static constexpr unsigned PathSize = 128;
    // Limits a sound file stays far below; larger counts mark a damaged file.
    static constexpr uint32_t MaxBuffers = 14;
    static constexpr uint32_t MaxConstants = 4096;
    static constexpr uint32_t MaxElements = 4096;
    // The largest constant buffer a stage may bind (64 KiB, as uniform blocks allow).
    static constexpr uint32_t MaxBufferBytes = 65536;

    // Checks every count, path and offset of a freshly loaded image and fixes its pointer runs
    // (header, buffers, constants). False, logged with the image's name and the fault, when
    // the image is damaged; it must then not be used.
    [[nodiscard]] static bool Fixup(BakedImage& image);

    char name[64];
    char vertexPath[PathSize];
    char fragmentPath[PathSize];
    uint32_t vertexBuffer;
    uint32_t fragmentBuffer;
    uint32_t bufferCount;
    uint32_t fixupCount;
    BakedPtr<ShaderBufferData> buffers;
};

static_assert(sizeof(ShaderConstantData) == 88 && offsetof(ShaderConstantData, value) == 84);
static_assert(sizeof(ShaderBufferData) == 76 && offsetof(ShaderBufferData, constants) == 72);
static_assert(sizeof(ShaderProgramData) == 340 && offsetof(ShaderProgramData, buffers) == 336);
static_assert(offsetof(ShaderProgramData, vertexBuffer) == 320);

}  // namespace Talvek
