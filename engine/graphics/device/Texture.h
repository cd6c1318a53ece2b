// A texture that shaders sample: made from an Image (a DDS file with its own format, mip
// levels and layers, or a decoded picture whose mip chain is resampled from the full-size
// image) or from raw pixel levels, optionally dynamic so the CPU can rewrite level 0 with
// Map and Unmap (video frames). Made and freed through the graphics system; Init, Deinit,
// Map and Unmap work on any thread, Bind writes a shader's slot table.
#pragma once

#include <cstdint>

#include "engine/foundation/math/Vector2.h"
#include "platform/gpu/Resources.h"

namespace Talvek {

class GraphicsSystem;
class Image;
class DDSImage;
class FragmentShader;
class VertexShader;

class TextureBase {
public:
    explicit TextureBase(GraphicsSystem* system) : system_(system) {}
    virtual ~TextureBase() = default;

    // A DDS image makes its own texture (mipLevels and dynamic play no part); any other
    // image uploads mipLevels levels (0: the full chain), each resampled from the image.
    [[nodiscard]] virtual bool Init(Image* image, unsigned mipLevels, bool dynamic);
    // Raw levels: pixels[i] is level i with rows of 4 bytes per pixel (null: no data);
    // format is a DXGI number; mipLevels 0 gives the full chain.
    [[nodiscard]] virtual bool Init(void** pixels, const Vector2& size, unsigned format, unsigned mipLevels, bool dynamic) = 0;
    virtual void Deinit() = 0;
    virtual void Bind(FragmentShader* shader, unsigned slot) = 0;
    virtual void Bind(VertexShader* shader, unsigned slot) = 0;

    const Vector2& Size() const { return size_; }
    bool Dynamic() const { return dynamic_; }

    // The number of levels of a full chain for a size: the bit length of its larger side.
    static unsigned FullChain(const Vector2& size);

protected:
    virtual bool initDDS_(DDSImage& image) = 0;

    GraphicsSystem* system_;
    Vector2 size_{1, 1};
    bool dynamic_ = false;
};

class Texture final : public TextureBase {
public:
    explicit Texture(GraphicsSystem* system) : TextureBase(system) {}
    using TextureBase::Init;

    [[nodiscard]] bool Init(void** pixels, const Vector2& size, unsigned format, unsigned mipLevels, bool dynamic) override;
    void Deinit() override;
    void Bind(FragmentShader* shader, unsigned slot) override;
    void Bind(VertexShader* shader, unsigned slot) override;

    // Level 0 of a dynamic texture for writing, rows from the top; null and a pitch of 0
    // for a texture that is not dynamic. Unmap uploads what was written.
    void Map(unsigned char*& data, unsigned& rowPitch);
    void Unmap();

    // The resource of any dimension; the same object serves as its shader view.
    Gpu::Texture* Texture_() const { return texture_; }
    Gpu::Texture* View_() const { return texture_; }

protected:
    bool initDDS_(DDSImage& image) override;

private:
    Gpu::Texture* texture_ = nullptr;
};

}  // namespace Talvek
