// Reads the bytes of a GPU buffer back, for tests that check what the engine wrote into a
// constant buffer (the last map's contents). Main thread, with the context current.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu/GL.h"
#include "platform/gpu/Resources.h"

namespace Talvek::Test {

// The buffer's whole contents; empty for a null buffer.
inline std::vector<uint8_t> ReadBuffer(const Gpu::Buffer* buffer) {
    std::vector<uint8_t> bytes(buffer != nullptr ? buffer->bytes : 0);
    if (!bytes.empty()) {
        glGetNamedBufferSubData(buffer->name, 0, GLsizeiptr(bytes.size()), bytes.data());
    }
    return bytes;
}

}  // namespace Talvek::Test
