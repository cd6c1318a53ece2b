// A DDS file on its way to a texture: the store keeps the file's own GPU format, mip levels
// and layers, and CreateTexture_ makes the texture of the file's dimension from it (on any
// thread). Block-compressed formats stay compressed on the GPU; the two packed formats that
// share red and blue between a pair of pixels (R8G8_B8G8, G8R8_G8B8) have no GPU counterpart
// and are expanded to R8G8B8A8 pixels when the texture is made.
#pragma once

#include "engine/graphics/device/DDSImageStore.h"
#include "engine/graphics/device/ImageLoader.h"
#include "platform/gpu/Device.h"

namespace Talvek {

class DDSImage : public ImageLoader {
public:
    DDSImage() = default;
    ~DDSImage() override;
    // Owns its store, freed by the destructor: not copied.
    DDSImage(const DDSImage&) = delete;
    DDSImage& operator=(const DDSImage&) = delete;

    // Reads the file (logged with its identifier when refused); with premultiply and not a
    // cube map, premultiplies what can be (other formats stay as they are, silently).
    [[nodiscard]] bool Init(const DataLocation& location, unsigned& width, unsigned& height, bool premultiply) override;
    void Deinit() override;

    // Makes the texture (and so its view); false (logged) when the store is empty or the
    // device refuses the format or layout.
    [[nodiscard]] bool CreateTexture_(Gpu::Device& device, Gpu::Texture*& texture) const;

    const DDSImageStore* Store() const { return store_; }

private:
    DDSImageStore* store_ = nullptr;
};

}  // namespace Talvek
