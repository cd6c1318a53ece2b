// A string laid out with a BitmapFont into one textured quad per character, honouring line
// breaks, an alignment and colour codes ("^" and a code character of the font). Each setter
// lays the text out again at once. The quads live in a CPU vertex list; drawing hands a copy
// of it to the render queue, so the update thread may lay out again while the main thread
// draws the previous frame.
// Threads: the setters and Draw on the update thread (or the main thread in the handshake);
// the GPU buffers only on the main thread, from the queued draw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/math/Vector2.h"
#include "engine/graphics/device/VertexFormat.h"

namespace Talvek {

class BitmapFont;
class IndexBuffer;
class Matrix;
class RenderQueue;
class VertexBuffer;
struct RenderObject;

class BitmapText {
public:
    explicit BitmapText(BitmapFont* font);
    // The GPU buffers are owned, so a text is not copied.
    BitmapText(const BitmapText&) = delete;
    BitmapText& operator=(const BitmapText&) = delete;
    // Frees the GPU buffers when they exist.
    ~BitmapText();

    const std::string& Text() const { return text_; }
    void Text(const std::string& text);
    // (0, 0) starts the first line's pen at the origin; (1, 1) ends the widest line at x = 0
    // and puts the first pen line at the text's height.
    const Vector2& Alignment() const { return alignment_; }
    void Alignment(const Vector2& alignment);
    // Scales every vertex colour, alpha included.
    float Opacity() const { return opacity_; }
    void Opacity(float opacity);

    // Queues the text for the camera with the font's first page material (page 0 serves
    // every glyph), drawn with the world matrix: a copy of the vertices goes into the queue's
    // per-frame allocator. Nothing is queued for an empty text, a font without GPU set-up or
    // page material, or when the allocator is full (logged).
    void Draw(RenderQueue* queue, const Matrix& world, unsigned char renderLayer, unsigned cameraId);

    BitmapFont* Font() const { return font_; }
    // Four vertices per laid-out character: bottom-left, top-left, top-right, bottom-right.
    const std::vector<PositionUVColorVertex>& Vertices() const { return vertices_; }
    // Width of the widest line and height of all lines, in the font's pixels.
    const Vector2& Extent() const { return extent_; }
    // Vertices the GPU buffers hold (0 until first drawn).
    unsigned Capacity() const { return capacity_; }

private:
    // What the queued draw needs on the main thread, in the queue's per-frame allocator.
    struct DrawRecord {
        BitmapText* text;
        const PositionUVColorVertex* vertices;
        unsigned vertexCount;
        void draw(RenderObject& object);
    };

    struct ColourChange {
        unsigned position;
        float red, green, blue;
    };

    void updateVertexBuffer_();
    // The text without its colour codes, and where the colour changes in it.
    void stripColourCodes_(std::string& clean, std::vector<ColourChange>& changes) const;
    void measure_(const std::string& clean);
    void resizeVertexBuffer_(unsigned vertexCount);
    void releaseBuffers_();

    BitmapFont* font_;
    std::string text_;
    Vector2 alignment_{0, 0};
    float opacity_ = 1.0f;
    VertexBuffer* vertexBuffer_ = nullptr;
    IndexBuffer* indexBuffer_ = nullptr;
    unsigned capacity_ = 0;
    std::vector<PositionUVColorVertex> vertices_;
    Vector2 extent_{0, 0};
};

}  // namespace Talvek
