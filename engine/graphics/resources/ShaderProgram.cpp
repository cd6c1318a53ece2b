#include "engine/graphics/resources/ShaderProgram.h"

#include <cstring>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/graphics/device/ConstantBuffer.h"
#include "engine/graphics/device/FragmentShader.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/VertexShader.h"

namespace Talvek {

const ShaderProgram::Updater ShaderProgram::updaters_[ShaderConstantData::BuiltInCount] = {
    &ShaderProgram::updateWorld_,          &ShaderProgram::updateView_,
    &ShaderProgram::updateProjection_,     &ShaderProgram::updateProjectionView_,
    &ShaderProgram::updateProjectionViewWorld_, &ShaderProgram::updateITWorld_,
    &ShaderProgram::updateTime_,           &ShaderProgram::updateScreenParams_,
    &ShaderProgram::updateEyePosition_,
};

ShaderProgram::ShaderProgram(GraphicsSystem* graphics) : graphics_(graphics) {}

ShaderProgram::~ShaderProgram() { Deinit(); }

bool ShaderProgram::Init(const DataLocation& location) { return InitFile(location) && InitGPU(); }

bool ShaderProgram::InitFile(const DataLocation& location) {
    if (location.Invalid()) {
        return false;
    }
    if (!image_.Load(location) || !ShaderProgramData::Fixup(image_)) {
        image_.Free();
        return false;
    }
    return true;
}

bool ShaderProgram::InitGPU() {
    if (image_.Empty()) {
        return false;
    }
    const ShaderProgramData* data = data_();
    graphics_->CreateVertexShader(vertexShader_);
    if (!vertexShader_->Init(DataLocation(data->vertexPath))) {
        graphics_->DestroyVertexShader(vertexShader_);
        return false;
    }
    graphics_->CreateFragmentShader(fragmentShader_);
    if (!fragmentShader_->Init(DataLocation(data->fragmentPath))) {
        graphics_->DestroyFragmentShader(fragmentShader_);
        vertexShader_->Deinit();
        graphics_->DestroyVertexShader(vertexShader_);
        return false;
    }
    for (unsigned b = 0; b < data->bufferCount; ++b) {
        const ShaderBufferData& record = data->buffers.Get()[b];
        std::vector<unsigned char> initial(BufferSize(b));
        // Built-ins start as zero bytes; stored values as the file holds them.
        unsigned char* at = initial.data();
        for (unsigned c = 0; c < record.constantCount; ++c) {
            const ShaderConstantData& constant = record.constants.Get()[c];
            if (!constant.IsBuiltIn()) {
                std::memcpy(at, constant.value.Get(), constant.Size());
            }
            at += constant.Size();
        }
        ConstantBuffer* buffer = nullptr;
        graphics_->CreateConstantBuffer(buffer);
        // Refused: reported by the GPU layer; the stage then reads no constants.
        (void)buffer->Init(initial.data(), static_cast<unsigned>(initial.size()));
        buffers_.push_back(buffer);
    }
    return true;
}

void ShaderProgram::Deinit() {
    for (ConstantBuffer*& buffer : buffers_) {
        buffer->Deinit();
        graphics_->DestroyConstantBuffer(buffer);
    }
    buffers_.clear();
    if (fragmentShader_ != nullptr) {
        fragmentShader_->Deinit();
        graphics_->DestroyFragmentShader(fragmentShader_);
    }
    if (vertexShader_ != nullptr) {
        vertexShader_->Deinit();
        graphics_->DestroyVertexShader(vertexShader_);
    }
    image_.Free();
}

void ShaderProgram::Set() {
    if (vertexShader_ == nullptr || fragmentShader_ == nullptr) {
        return;
    }
    vertexShader_->Set();
    fragmentShader_->Set();
    if (!buffers_.empty()) {
        buffers_[data_()->vertexBuffer]->Set(vertexShader_);
        buffers_[data_()->fragmentBuffer]->Set(fragmentShader_);
    }
}

void ShaderProgram::Unset() {
    if (fragmentShader_ != nullptr) {
        fragmentShader_->Unset();
    }
    if (vertexShader_ != nullptr) {
        vertexShader_->Unset();
    }
}

unsigned ShaderProgram::BufferSize(unsigned bufferIndex) const {
    if (bufferIndex >= BufferCount()) {
        return 0;
    }
    const ShaderBufferData& buffer = data_()->buffers.Get()[bufferIndex];
    unsigned bytes = 0;
    for (unsigned c = 0; c < buffer.constantCount; ++c) {
        bytes += buffer.constants.Get()[c].Size();
    }
    return bytes;
}

unsigned ShaderProgram::ConstantCount(unsigned bufferIndex) const {
    return bufferIndex < BufferCount() ? data_()->buffers.Get()[bufferIndex].constantCount : 0;
}

void ShaderProgram::write_(const ShaderBufferData& buffer, unsigned char* destination) {
    for (unsigned c = 0; c < buffer.constantCount; ++c) {
        const ShaderConstantData& constant = buffer.constants.Get()[c];
        if (constant.IsBuiltIn()) {
            (this->*updaters_[constant.builtIn])(destination);
        } else {
            std::memcpy(destination, constant.value.Get(), constant.Size());
        }
        destination += constant.Size();
    }
}

void ShaderProgram::Update() {
    for (unsigned b = 0; b < buffers_.size(); ++b) {
        void* mapped = nullptr;
        buffers_[b]->Map(mapped);
        if (mapped != nullptr) {
            write_(data_()->buffers.Get()[b], static_cast<unsigned char*>(mapped));
            buffers_[b]->Unmap();
        }
    }
}

void ShaderProgram::UpdateConstants(void* destination, unsigned bufferIndex) {
    if (bufferIndex < BufferCount()) {
        write_(data_()->buffers.Get()[bufferIndex], static_cast<unsigned char*>(destination));
    }
}

void ShaderProgram::SetConstant(unsigned constantIndex, const unsigned char* data, unsigned size,
                                unsigned bufferIndex) {
    if (bufferIndex >= BufferCount() || constantIndex >= ConstantCount(bufferIndex)) {
        return;
    }
    ShaderConstantData& constant = data_()->buffers.Get()[bufferIndex].constants.Get()[constantIndex];
    if (size > constant.Size() || constant.IsBuiltIn()) {
        return;
    }
    std::memcpy(constant.value.Get(), data, size);
}

void ShaderProgram::Map(void*& data, unsigned bufferIndex) {
    data = nullptr;
    if (bufferIndex < buffers_.size()) {
        buffers_[bufferIndex]->Map(data);
    }
}

void ShaderProgram::Unmap(unsigned bufferIndex) {
    if (bufferIndex < buffers_.size()) {
        buffers_[bufferIndex]->Unmap();
    }
}

namespace {

void copyMatrix(unsigned char* destination, const Matrix& m) { std::memcpy(destination, &m, sizeof(Matrix)); }

}  // namespace

void ShaderProgram::updateWorld_(unsigned char* destination) { copyMatrix(destination, graphics_->World()); }
void ShaderProgram::updateView_(unsigned char* destination) { copyMatrix(destination, graphics_->View()); }
void ShaderProgram::updateProjection_(unsigned char* destination) {
    copyMatrix(destination, graphics_->Projection());
}
void ShaderProgram::updateProjectionView_(unsigned char* destination) {
    copyMatrix(destination, graphics_->ProjectionView());
}
void ShaderProgram::updateProjectionViewWorld_(unsigned char* destination) {
    copyMatrix(destination, graphics_->ProjectionView() * graphics_->World());
}
void ShaderProgram::updateITWorld_(unsigned char* destination) {
    copyMatrix(destination, graphics_->World().Inversed().Transposed());
}
void ShaderProgram::updateTime_(unsigned char* destination) {
    const float zero = 0.0f;
    std::memcpy(destination, &zero, sizeof(zero));
}
void ShaderProgram::updateScreenParams_(unsigned char* destination) {
    const Vector2& size = graphics_->Size();
    const float values[4] = {size.x, size.y, 1.0f / size.x, 1.0f / size.y};
    std::memcpy(destination, values, sizeof(values));
}
void ShaderProgram::updateEyePosition_(unsigned char* destination) {
    // The eye of the view being drawn: the cameras set the graphics system's view before their
    // passes, so its inverse's translation is the active camera's position.
    const Vector3 eye = graphics_->View().AffineInversed().Position();
    const float values[4] = {eye.x, eye.y, eye.z, 1.0f};
    std::memcpy(destination, values, sizeof(values));
}

}  // namespace Talvek
