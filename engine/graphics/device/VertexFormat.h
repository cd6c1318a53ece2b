// The attributes of one vertex layout, in the order they follow each other in a vertex,
// and the input layout made from them. On this backend each attribute takes the fixed
// location of its semantic and index (see platform/gpu/Resources.h), so the layout does
// not depend on the shader it is applied against. Made and freed through the graphics
// system; any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "platform/gpu/Resources.h"

namespace Talvek {

class GraphicsSystem;
class VertexShader;

class VertexFormatBase {
public:
    explicit VertexFormatBase(GraphicsSystem* system) : system_(system) {}
    virtual ~VertexFormatBase() = default;

    // Releases the input layout and forgets every attribute.
    virtual void Clear() = 0;
    // Appends an attribute right after the previous one: semantic 0 POSITION .. 7
    // BLENDWEIGHT, its index, and its DXGI format number.
    virtual void AddAttribute(unsigned semantic, unsigned semanticIndex, unsigned format) = 0;
    // Replaces the input layout with one of the current attributes; a refused attribute
    // leaves no layout (logged), and draws with it then read nothing.
    virtual void Apply(VertexShader* shader) = 0;

protected:
    GraphicsSystem* system_;
};

class VertexFormat final : public VertexFormatBase {
public:
    explicit VertexFormat(GraphicsSystem* system) : VertexFormatBase(system) {}

    void Clear() override;
    void AddAttribute(unsigned semantic, unsigned semanticIndex, unsigned format) override;
    void Apply(VertexShader* shader) override;
    // The same against any shader code: the code plays no part here.
    void Apply_(const void* byteCode, unsigned bytes);

    const std::vector<Gpu::InputElement>& Elements() const { return elements_; }
    unsigned ElementCount() const { return elementCount_; }
    Gpu::InputLayout* Layout_() const { return layout_; }

private:
    Gpu::InputLayout* layout_ = nullptr;
    std::vector<Gpu::InputElement> elements_;
    unsigned elementCount_ = 0;
};

// A colour packed with premultiplied alpha: bytes red x alpha, green x alpha, blue x alpha
// and alpha, each scaled to 255 and truncated.
uint32_t PackPremultiplied(const Color& colour);

// Position and colour: 16 bytes (text, lines).
struct PositionColorVertex {
    PositionColorVertex() = default;
    PositionColorVertex(const Vector3& position, const Color& colour);

    // POSITION 0 (three floats) and TEXCOORD 0 (the colour, four normalised bytes).
    static void Format(VertexFormat* format);

    Vector3 position;
    uint32_t colour = 0;
};

// Position, texture coordinate and colour: 24 bytes (sprites, particles).
struct PositionUVColorVertex {
    PositionUVColorVertex() = default;
    PositionUVColorVertex(const Vector3& position, const Vector2& uv, const Color& colour);

    // POSITION 0, TEXCOORD 0 (two floats) and TEXCOORD 1 (the colour).
    static void Format(VertexFormat* format);

    Vector3 position;
    Vector2 uv;
    uint32_t colour = 0;
};

}  // namespace Talvek
