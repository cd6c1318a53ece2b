#include "engine/graphics/device/DDSImage.h"

#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/core/Log.h"

namespace Talvek {

DDSImage::~DDSImage() {
    Deinit();
}

bool DDSImage::Init(const DataLocation& location, unsigned& width, unsigned& height, bool premultiply) {
    Deinit();
    if (location.Invalid()) {
        Log::Error("%s: texture file missing", location.Identifier().c_str());
        return false;
    }
    store_ = new DDSImageStore;
    std::string fault;
    if (!store_->Read(location.Memory(), location.Size(), fault)) {
        Log::Error("%s: DDS file refused: %s", location.Identifier().c_str(), fault.c_str());
        Deinit();
        return false;
    }
    width = store_->Description().width;
    height = store_->Description().height;
    if (premultiply && !store_->CubeMap()) {
        store_->Premultiply();
    }
    return true;
}

void DDSImage::Deinit() {
    delete store_;
    store_ = nullptr;
}

bool DDSImage::CreateTexture_(Gpu::Device& device, Gpu::Texture*& texture) const {
    texture = nullptr;
    if (store_ == nullptr || store_->SubImageCount() == 0 || store_->Description().mipLevels == 0 ||
        store_->Description().arraySize == 0) {
        Log::Error("DDS texture from an empty image");
        return false;
    }
    const DDSDescription& d = store_->Description();
    Gpu::TextureDesc desc;
    desc.dimension = d.dimension;
    desc.width = d.width;
    desc.height = d.height;
    desc.depth = d.depth;
    desc.mipLevels = d.mipLevels;
    desc.arraySize = d.arraySize;
    desc.format = d.format;
    desc.cube = store_->CubeMap();
    std::vector<Gpu::SubresourceData> data;
    uint32_t index = 0;
    if (d.dimension == 4) {
        if (d.arraySize > 1) {
            Log::Error("DDS volume texture with an array refused");
            return false;
        }
        // One record per mip level over its slices, which must follow each other.
        for (uint32_t mip = 0; mip < d.mipLevels; ++mip) {
            const DDSSubImage& first = store_->SubImage(index);
            const uint32_t slices = std::max(1u, d.depth >> mip);
            for (uint32_t z = 1; z < slices; ++z) {
                const DDSSubImage& slice = store_->SubImage(index + z);
                if (slice.pixels != first.pixels + size_t(z) * first.slicePitch ||
                    slice.rowPitch != first.rowPitch) {
                    Log::Error("DDS volume slices not contiguous");
                    return false;
                }
            }
            data.push_back({first.pixels, first.rowPitch, first.slicePitch});
            index += slices;
        }
    } else {
        for (; index < store_->SubImageCount(); ++index) {
            const DDSSubImage& s = store_->SubImage(index);
            data.push_back({s.pixels, s.rowPitch, s.slicePitch});
        }
    }
    for (uint32_t i = 0; i < store_->SubImageCount(); ++i) {
        if (store_->SubImage(i).format != d.format) {
            Log::Error("DDS sub-image of another format refused");
            return false;
        }
    }
    texture = device.CreateTexture(desc, data.data());
    return texture != nullptr;
}

}  // namespace Talvek
