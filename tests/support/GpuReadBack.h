// Reads back what tests check on the GPU side: the bytes of a buffer (what the engine wrote
// into a constant buffer at its last map) and the block offsets a compiled program gives its
// uniform block members. Main thread, with the context current.
#pragma once

#include <cstdint>
#include <map>
#include <string>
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

// The byte offset of every member of the program's uniform blocks, by its name as the program
// reports it (a member of a block without an instance name goes by its own name).
inline std::map<std::string, int> BlockMemberOffsets(GLuint program) {
    std::map<std::string, int> offsets;
    GLint count = 0;
    glGetProgramInterfaceiv(program, GL_UNIFORM, GL_ACTIVE_RESOURCES, &count);
    for (GLint i = 0; i < count; ++i) {
        const GLenum properties[] = {GL_BLOCK_INDEX, GL_OFFSET};
        GLint values[2] = {-1, -1};
        glGetProgramResourceiv(program, GL_UNIFORM, GLuint(i), 2, properties, 2, nullptr, values);
        if (values[0] < 0) {
            continue;   // not in a block
        }
        char name[256] = {};
        glGetProgramResourceName(program, GL_UNIFORM, GLuint(i), sizeof(name), nullptr, name);
        offsets[name] = values[1];
    }
    return offsets;
}

}  // namespace Talvek::Test
