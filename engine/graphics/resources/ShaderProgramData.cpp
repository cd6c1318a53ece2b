#include "engine/graphics/resources/ShaderProgramData.h"

#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/BakedWalk.h"

namespace Talvek {

namespace {

// The bytes each built-in writes: the six matrices, the time, then two four-float values.
uint32_t builtInSize(uint32_t id) {
    return id <= ShaderConstantData::ITWorld ? 64 : id == ShaderConstantData::Time ? 4 : 16;
}

bool walkConstant(const BakedWalk& walk, ShaderConstantData& constant) {
    const char* file = walk.Image().Name().c_str();
    if (constant.type >= ShaderConstantData::TypeCount) {
        Log::Error("%s: constant \"%.64s\" has type code %u (0 to 4 are known)", file, constant.name, constant.type);
        return false;
    }
    if (constant.elementCount == 0 || !walk.Count(constant.elementCount, ShaderProgramData::MaxElements,
                                                  "the element count of a constant")) {
        if (constant.elementCount == 0) {
            Log::Error("%s: constant \"%.64s\" has no elements", file, constant.name);
        }
        return false;
    }
    if (constant.IsBuiltIn()) {
        if (constant.builtIn >= ShaderConstantData::BuiltInCount) {
            Log::Error("%s: constant \"%.64s\" names built-in %u (0 to 8 are known)", file, constant.name,
                       constant.builtIn);
            return false;
        }
        // A built-in writes its own size: a smaller declaration would let it write past its
        // buffer, a larger one would leave stale bytes behind it.
        if (constant.Size() != builtInSize(constant.builtIn)) {
            Log::Error("%s: built-in constant \"%.64s\" declares %u bytes, it writes %u", file, constant.name,
                       constant.Size(), builtInSize(constant.builtIn));
            return false;
        }
    }
    if (!walk.Run(constant.fixupCount, 1, 1, "a constant record")) {
        return false;
    }
    const uint32_t stored = constant.IsBuiltIn() ? 0 : constant.Size();
    return walk.Link(constant.value, stored, "a constant's stored value") != nullptr;
}

bool walkBuffer(const BakedWalk& walk, ShaderBufferData& buffer) {
    if (!walk.Count(buffer.constantCount, ShaderProgramData::MaxConstants, "the constant count of a buffer") ||
        !walk.Run(buffer.fixupCount, 1, 1, "a buffer record")) {
        return false;
    }
    ShaderConstantData* constants = walk.Link(buffer.constants, buffer.constantCount, "a constant table");
    if (constants == nullptr) {
        return false;
    }
    uint32_t bytes = 0;
    for (uint32_t i = 0; i < buffer.constantCount; ++i) {
        if (!walkConstant(walk, constants[i])) {
            return false;
        }
        bytes += constants[i].Size();
    }
    if (bytes > ShaderProgramData::MaxBufferBytes) {
        Log::Error("%s: buffer \"%.64s\" packs %u bytes, more than the %u a buffer may hold",
                   walk.Image().Name().c_str(), buffer.name, bytes, ShaderProgramData::MaxBufferBytes);
        return false;
    }
    return true;
}

bool walkProgram(const BakedWalk& walk) {
    const BakedImage& image = walk.Image();
    auto* header = image.Record<ShaderProgramData>(0, 1, "the shader program header");
    if (header == nullptr || !walk.Text(header->vertexPath, sizeof(header->vertexPath), "the vertex shader path") ||
        !walk.Text(header->fragmentPath, sizeof(header->fragmentPath), "the fragment shader path") ||
        !walk.Count(header->bufferCount, ShaderProgramData::MaxBuffers, "the buffer count") ||
        !walk.Run(header->fixupCount, 1, 1, "the header")) {
        return false;
    }
    if (header->bufferCount > 0 &&
        (header->vertexBuffer >= header->bufferCount || header->fragmentBuffer >= header->bufferCount)) {
        Log::Error("%s: the stages bind buffers %u and %u of %u", image.Name().c_str(), header->vertexBuffer,
                   header->fragmentBuffer, header->bufferCount);
        return false;
    }
    ShaderBufferData* buffers = walk.Link(header->buffers, header->bufferCount, "the buffer table");
    if (buffers == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < header->bufferCount; ++i) {
        if (!walkBuffer(walk, buffers[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

uint32_t ShaderConstantData::ElementSize(uint32_t type) {
    static constexpr uint32_t sizes[TypeCount] = {4, 8, 12, 16, 64};
    return type < TypeCount ? sizes[type] : 0;
}

bool ShaderProgramData::Fixup(BakedImage& image) { return BakedWalk::FixAndCheck(image, walkProgram); }

}  // namespace Talvek
