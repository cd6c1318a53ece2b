#include "engine/graphics/device/Texture.h"

#include <algorithm>
#include <vector>

#include "engine/graphics/device/DDSImage.h"
#include "engine/graphics/device/FragmentShader.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/Image.h"
#include "engine/graphics/device/VertexShader.h"

namespace Talvek {

unsigned TextureBase::FullChain(const Vector2& size) {
    unsigned larger = unsigned(std::max(size.x, size.y));
    unsigned bits = 0;
    while (larger != 0) {
        ++bits;
        larger >>= 1;
    }
    return bits;
}

bool TextureBase::Init(Image* image, unsigned mipLevels, bool dynamic) {
    if (image == nullptr || image->Loader() == nullptr) {
        return false;
    }
    if (image->ImageType() == Image::DDS) {
        return initDDS_(*static_cast<DDSImage*>(image->Loader()));
    }
    const unsigned levels = mipLevels != 0 ? mipLevels : FullChain(image->Size());
    std::vector<void*> pixels(levels, nullptr);
    std::vector<Image> resampled;
    unsigned char* top = nullptr;
    image->CreatePixels(top);
    pixels[0] = top;
    unsigned width = image->Width();
    unsigned height = image->Height();
    for (unsigned level = 1; level < levels; ++level) {
        // Every level comes from the full-size image, not from the level above.
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        resampled.push_back(image->ResizeNew(Vector2(float(width), float(height))));
        unsigned char* levelPixels = nullptr;
        resampled.back().CreatePixels(levelPixels);
        pixels[level] = levelPixels;
    }
    const bool ok = Init(pixels.data(), image->Size(), Gpu::FormatRGBA8Unorm, levels, dynamic);
    for (size_t i = 0; i < resampled.size(); ++i) {
        auto* levelPixels = static_cast<unsigned char*>(pixels[i + 1]);
        resampled[i].DestroyPixels(levelPixels);
        resampled[i].Deinit();
    }
    image->DestroyPixels(top);
    return ok;
}

bool Texture::Init(void** pixels, const Vector2& size, unsigned format, unsigned mipLevels, bool dynamic) {
    size_ = size;
    dynamic_ = dynamic;
    Gpu::TextureDesc desc;
    desc.width = unsigned(size.x);
    desc.height = unsigned(size.y);
    desc.mipLevels = mipLevels;
    desc.format = format;
    desc.dynamic = dynamic;
    const unsigned levels = mipLevels != 0 ? mipLevels : FullChain(size);
    std::vector<Gpu::SubresourceData> data;
    if (pixels != nullptr) {
        // Rows are taken as 4 bytes per pixel whatever the format.
        unsigned width = desc.width;
        for (unsigned level = 0; level < levels; ++level) {
            data.push_back({pixels[level], 4 * width, 0});
            width = std::max(1u, width / 2);
        }
    }
    texture_ = system_->Device_()->CreateTexture(desc, data.empty() ? nullptr : data.data());
    return texture_ != nullptr;
}

bool Texture::initDDS_(DDSImage& image) {
    Gpu::Texture* texture = nullptr;
    if (!image.CreateTexture_(*system_->Device_(), texture)) {
        return false;
    }
    texture_ = texture;
    size_ = Vector2(float(texture->desc.width), float(texture->desc.height));
    return true;
}

void Texture::Deinit() {
    system_->Device_()->DestroyTexture(texture_);
}

void Texture::Bind(FragmentShader* shader, unsigned slot) {
    shader->BindTexture_(texture_, slot);
}

void Texture::Bind(VertexShader* shader, unsigned slot) {
    shader->BindTexture_(texture_, slot);
}

void Texture::Map(unsigned char*& data, unsigned& rowPitch) {
    data = system_->Device_()->MapTexture(texture_, rowPitch);
}

void Texture::Unmap() {
    system_->Device_()->UnmapTexture(texture_);
}

}  // namespace Talvek
