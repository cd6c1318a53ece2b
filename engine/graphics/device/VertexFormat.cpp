#include "engine/graphics/device/VertexFormat.h"

#include "engine/graphics/device/GraphicsSystem.h"

namespace Talvek {

static_assert(sizeof(PositionColorVertex) == 16);
static_assert(sizeof(PositionUVColorVertex) == 24);

void VertexFormat::Clear() {
    system_->Device_()->DestroyInputLayout(layout_);
    elements_.clear();
    elementCount_ = 0;
}

void VertexFormat::AddAttribute(unsigned semantic, unsigned semanticIndex, unsigned format) {
    Gpu::InputElement element;
    element.semantic = semantic;
    element.semanticIndex = semanticIndex;
    element.format = format;
    element.offset = elements_.empty() ? 0 : Gpu::AppendAligned;
    elements_.push_back(element);
    ++elementCount_;
}

void VertexFormat::Apply(VertexShader*) {
    Apply_(nullptr, 0);
}

void VertexFormat::Apply_(const void*, unsigned) {
    Gpu::Device& device = *system_->Device_();
    device.DestroyInputLayout(layout_);
    layout_ = device.CreateInputLayout(elements_.data(), elementCount_);
}

uint32_t PackPremultiplied(const Color& colour) {
    auto byte = [](float value) { return uint32_t(int(value * 255.0f)) & 0xFFu; };
    return byte(colour.r * colour.a) | byte(colour.g * colour.a) << 8 | byte(colour.b * colour.a) << 16 |
           byte(colour.a) << 24;
}

PositionColorVertex::PositionColorVertex(const Vector3& position, const Color& colour)
    : position(position), colour(PackPremultiplied(colour)) {}

void PositionColorVertex::Format(VertexFormat* format) {
    format->Clear();
    format->AddAttribute(Gpu::SemanticPosition, 0, Gpu::FormatRGB32Float);
    format->AddAttribute(Gpu::SemanticTexcoord, 0, Gpu::FormatRGBA8Unorm);
    format->Apply(nullptr);
}

PositionUVColorVertex::PositionUVColorVertex(const Vector3& position, const Vector2& uv, const Color& colour)
    : position(position), uv(uv), colour(PackPremultiplied(colour)) {}

void PositionUVColorVertex::Format(VertexFormat* format) {
    format->Clear();
    format->AddAttribute(Gpu::SemanticPosition, 0, Gpu::FormatRGB32Float);
    format->AddAttribute(Gpu::SemanticTexcoord, 0, Gpu::FormatRG32Float);
    format->AddAttribute(Gpu::SemanticTexcoord, 1, Gpu::FormatRGBA8Unorm);
    format->Apply(nullptr);
}

}  // namespace Talvek
