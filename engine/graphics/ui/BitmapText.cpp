#include "engine/graphics/ui/BitmapText.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/foundation/math/Color.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/graphics/ui/BitmapFont.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/IndexBuffer.h"
#include "engine/graphics/resources/Material.h"
#include "engine/graphics/render/RenderQueue.h"
#include "engine/graphics/device/VertexBuffer.h"

namespace Talvek {

namespace {
constexpr unsigned VERTEX_BYTES = sizeof(PositionUVColorVertex);
constexpr unsigned DXGI_FORMAT_R32_UINT = 42;
}  // namespace

BitmapText::BitmapText(BitmapFont* font) : font_(font) {}

BitmapText::~BitmapText() { releaseBuffers_(); }

void BitmapText::releaseBuffers_() {
    GraphicsSystem* graphics = font_ != nullptr ? font_->Graphics() : nullptr;
    if (vertexBuffer_ != nullptr) {
        vertexBuffer_->Deinit();
        graphics->DestroyVertexBuffer(vertexBuffer_);
    }
    if (indexBuffer_ != nullptr) {
        indexBuffer_->Deinit();
        graphics->DestroyIndexBuffer(indexBuffer_);
    }
}

void BitmapText::Text(const std::string& text) {
    text_ = text;
    updateVertexBuffer_();
}

void BitmapText::Alignment(const Vector2& alignment) {
    alignment_ = alignment;
    updateVertexBuffer_();
}

void BitmapText::Opacity(float opacity) {
    opacity_ = opacity;
    updateVertexBuffer_();
}

void BitmapText::stripColourCodes_(std::string& clean, std::vector<ColourChange>& changes) const {
    const std::size_t length = text_.size();
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text_[i];
        if (c != '^') {
            clean.push_back(c);
            continue;
        }
        if (i + 1 == length) {
            break;   // a trailing caret is dropped
        }
        if (const Color* colour = font_->ColourCode(text_[i + 1])) {
            changes.push_back({static_cast<unsigned>(clean.size()), colour->r, colour->g, colour->b});
            ++i;
        } else {
            clean.push_back(c);   // an unknown code prints its caret; the next character follows
        }
    }
}

// Characters beyond the font's glyph table have no metrics: they neither advance nor draw.
void BitmapText::measure_(const std::string& clean) {
    const float lineHeight = static_cast<float>(font_->LineHeight());
    float height = lineHeight;
    float widest = 0;
    float width = 0;
    for (const char c : clean) {
        if (c == '\n') {
            widest = std::max(widest, width);
            width = 0;
            height += lineHeight;
        } else if (const BitmapGlyph* glyph = font_->Glyph(static_cast<unsigned char>(c))) {
            width += glyph->advance;
        }
    }
    extent_ = Vector2(std::max(widest, width), height);
}

void BitmapText::updateVertexBuffer_() {
    vertices_.clear();
    if (font_ == nullptr || !font_->Loaded()) {
        extent_ = Vector2(0, 0);
        return;
    }
    std::string clean;
    std::vector<ColourChange> changes;
    stripColourCodes_(clean, changes);
    measure_(clean);

    const float lineHeight = static_cast<float>(font_->LineHeight());
    const float lineStart = -(alignment_.x * extent_.x);
    float penX = lineStart;
    float penY = alignment_.y * extent_.y;
    float red = 1, green = 1, blue = 1;
    std::size_t nextChange = 0;
    vertices_.reserve(clean.size() * 4);
    for (std::size_t i = 0; i < clean.size(); ++i) {
        // Codes written back to back all land on one position: the last one wins, and none
        // is left behind to hold up the codes after it.
        while (nextChange < changes.size() && changes[nextChange].position == i) {
            red = changes[nextChange].red;
            green = changes[nextChange].green;
            blue = changes[nextChange].blue;
            ++nextChange;
        }
        const char c = clean[i];
        if (const BitmapGlyph* g = font_->Glyph(static_cast<unsigned char>(c))) {
            const float left = penX + g->offsetX;
            const float right = left + g->width;
            const float top = penY - g->offsetY;
            const float bottom = top - g->height;
            const uint32_t colour = Color(red, green, blue, opacity_).ColorU32();
            PositionUVColorVertex corner;
            corner.colour = colour;
            corner.position = Vector3(left, bottom, 0);
            corner.uv = Vector2(g->u, g->v + g->uvHeight);
            vertices_.push_back(corner);
            corner.position = Vector3(left, top, 0);
            corner.uv = Vector2(g->u, g->v);
            vertices_.push_back(corner);
            corner.position = Vector3(right, top, 0);
            corner.uv = Vector2(g->u + g->uvWidth, g->v);
            vertices_.push_back(corner);
            corner.position = Vector3(right, bottom, 0);
            corner.uv = Vector2(g->u + g->uvWidth, g->v + g->uvHeight);
            vertices_.push_back(corner);
            penX += g->advance;
        }
        if (c == '\n') {
            penX = lineStart;
            penY -= lineHeight;
        }
    }
}

void BitmapText::resizeVertexBuffer_(unsigned vertexCount) {
    if (vertexCount <= capacity_) {
        return;
    }
    GraphicsSystem* graphics = font_->Graphics();
    capacity_ = vertexCount;
    releaseBuffers_();
    graphics->CreateVertexBuffer(vertexBuffer_);
    (void)vertexBuffer_->Init(nullptr, vertexCount * VERTEX_BYTES, true);   // refused: reported by the GPU layer
    const unsigned quads = vertexCount / 4;
    std::vector<uint32_t> indices;
    indices.reserve(quads * 6);
    for (uint32_t q = 0; q < quads; ++q) {
        const uint32_t first = q * 4;
        indices.insert(indices.end(), {first, first + 1, first + 2, first + 2, first + 3, first});
    }
    graphics->CreateIndexBuffer(indexBuffer_);
    // Refused: reported by the GPU layer; the text then draws nothing.
    (void)indexBuffer_->Init(indices.data(), static_cast<unsigned>(indices.size() * sizeof(uint32_t)),
                             DXGI_FORMAT_R32_UINT, false);
}

}  // namespace Talvek

namespace Talvek {

void BitmapText::Draw(RenderQueue* queue, const Matrix& world, unsigned char renderLayer, unsigned cameraId) {
    if (vertices_.empty() || queue == nullptr || font_ == nullptr || font_->Graphics() == nullptr || font_->VertexFormat() == nullptr ||
        font_->PageMaterials().empty()) {
        return;
    }
    const auto count = static_cast<unsigned>(vertices_.size());
    void* recordMemory = queue->Allocator().Allocate(sizeof(DrawRecord));
    void* copy = queue->Allocator().Allocate(count * VERTEX_BYTES);
    if (recordMemory == nullptr || copy == nullptr) {
        Log::Warning("text \"%.32s\": the render queue's frame memory is full; the text is not drawn", text_.c_str());
        return;
    }
    std::memcpy(copy, vertices_.data(), count * VERTEX_BYTES);
    auto* record = new (recordMemory) DrawRecord{this, static_cast<const PositionUVColorVertex*>(copy), count};
    RenderObject object;
    RenderObject::Create(object, renderLayer, world, font_->PageMaterials()[0],
                         RenderObject::DrawCallback::FromMethod<DrawRecord, &DrawRecord::draw>(record));
    queue->AddRenderObject(object, cameraId);
}

void BitmapText::DrawRecord::draw(RenderObject& object) {
    text->resizeVertexBuffer_(vertexCount);
    GraphicsSystem* graphics = text->font_->Graphics();
    graphics->World(object.world);
    if (Material* material = object.material.Get()) {
        material->Update(object.pass);
    }
    text->vertexBuffer_->Data(const_cast<PositionUVColorVertex*>(vertices), vertexCount * VERTEX_BYTES);
    text->vertexBuffer_->Set(VERTEX_BYTES);
    text->indexBuffer_->Set(0);
    graphics->DrawIndexed(text->font_->VertexFormat(), 4, vertexCount / 4 * 6, 0, 0);
}

}  // namespace Talvek
