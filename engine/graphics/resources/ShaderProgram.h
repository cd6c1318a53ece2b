// A vertex shader and a fragment shader used together, with the constant buffers that feed
// them, loaded from a baked ".sdr.bin" file. Each constant holds a value stored in the file
// (which SetConstant overwrites) or is one of nine built-ins (matrices, screen size, eye
// position) that Update fills from the graphics system. Buffers are packed back to back in
// declaration order; the shaders' std140 blocks are laid out to match.
// Threads: InitFile may run on a pool worker; everything else runs on the main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/graphics/resources/ShaderProgramData.h"

namespace Talvek {

class ConstantBuffer;
class DataLocation;
class FragmentShader;
class GraphicsSystem;
class VertexShader;

class ShaderProgram {
public:
    explicit ShaderProgram(GraphicsSystem* graphics);
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // InitFile, then InitGPU when that succeeded.
    [[nodiscard]] bool Init(const DataLocation& location);
    // Copies, validates and fixes up the file; false (logged) for a missing or damaged file.
    [[nodiscard]] bool InitFile(const DataLocation& location);
    // Creates the two shaders and the constant buffers; false, with what it made released,
    // when a shader file does not load.
    [[nodiscard]] bool InitGPU();
    void Deinit();

    // Binds both shaders and the header's buffer to each stage; Unset unbinds the shaders.
    void Set();
    void Unset();
    // Rewrites every constant buffer: built-ins from the graphics system, stored values as
    // they stand.
    void Update();
    // Writes the packed contents of one buffer to memory of the caller's (BufferSize bytes).
    void UpdateConstants(void* destination, unsigned bufferIndex);
    // Overwrites the start of a stored constant with size bytes. Ignored for a buffer or
    // constant out of range, a size beyond the constant, or a built-in.
    void SetConstant(unsigned constantIndex, const unsigned char* data, unsigned size, unsigned bufferIndex);
    // Write access to one buffer's contents (discarded), and its release; nothing for a
    // buffer out of range.
    void Map(void*& data, unsigned bufferIndex);
    void Unmap(unsigned bufferIndex);

    Talvek::VertexShader* VertexShader() const { return vertexShader_; }
    Talvek::FragmentShader* FragmentShader() const { return fragmentShader_; }
    unsigned BufferCount() const { return image_.Empty() ? 0 : data_()->bufferCount; }
    // The packed byte size of a buffer, 0 out of range.
    unsigned BufferSize(unsigned bufferIndex) const;
    unsigned ConstantCount(unsigned bufferIndex) const;
    const ShaderProgramData* Data() const { return image_.Empty() ? nullptr : data_(); }
    // The GPU buffer of a buffer index, or null (for tests that read constants back).
    ConstantBuffer* Buffer_(unsigned bufferIndex) const {
        return bufferIndex < buffers_.size() ? buffers_[bufferIndex] : nullptr;
    }

private:
    using Updater = void (ShaderProgram::*)(unsigned char* destination);

    ShaderProgramData* data_() const { return reinterpret_cast<ShaderProgramData*>(image_.Data()); }
    void write_(const ShaderBufferData& buffer, unsigned char* destination);

    void updateWorld_(unsigned char* destination);
    void updateView_(unsigned char* destination);
    void updateProjection_(unsigned char* destination);
    void updateProjectionView_(unsigned char* destination);
    void updateProjectionViewWorld_(unsigned char* destination);
    void updateITWorld_(unsigned char* destination);
    void updateTime_(unsigned char* destination);
    void updateScreenParams_(unsigned char* destination);
    void updateEyePosition_(unsigned char* destination);
    static const Updater updaters_[ShaderConstantData::BuiltInCount];

    GraphicsSystem* graphics_;
    BakedImage image_;
    Talvek::VertexShader* vertexShader_ = nullptr;
    Talvek::FragmentShader* fragmentShader_ = nullptr;
    std::vector<ConstantBuffer*> buffers_;
};

}  // namespace Talvek
