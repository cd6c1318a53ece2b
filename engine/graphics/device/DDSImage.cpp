#include "engine/graphics/device/DDSImage.h"

#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/core/Log.h"

namespace Talvek {
namespace {

constexpr uint32_t R8G8_B8G8 = 68;
constexpr uint32_t G8R8_G8B8 = 69;
constexpr uint32_t R8G8B8A8 = 28;

// Expands every sub-image of a pair-packed format into opaque R8G8B8A8 pixels laid end to end
// in out, in the store's order (so a volume's slices stay contiguous); subs points at them.
// Each 4-byte block holds two pixels: R, G0, B, G1 for R8G8_B8G8 and G0, R, G1, B for
// G8R8_G8B8; an odd width leaves the last block's second pixel unused.
void expandPairs(const DDSImageStore& store, std::vector<uint8_t>& out, std::vector<DDSSubImage>& subs) {
    const bool greenFirst = store.Description().format == G8R8_G8B8;
    size_t total = 0;
    for (const DDSSubImage& s : subs) {
        total += size_t(s.width) * s.height * 4;
    }
    out.assign(total, 0);
    size_t at = 0;
    for (DDSSubImage& s : subs) {
        uint8_t* target = out.data() + at;
        for (uint32_t y = 0; y < s.height; ++y) {
            const uint8_t* row = s.pixels + size_t(y) * s.rowPitch;
            uint8_t* pixel = target + size_t(y) * s.width * 4;
            for (uint32_t x = 0; x < s.width; ++x, pixel += 4) {
                const uint8_t* pair = row + (x / 2) * 4;
                pixel[0] = greenFirst ? pair[1] : pair[0];
                pixel[1] = greenFirst ? pair[x % 2 == 0 ? 0 : 2] : pair[x % 2 == 0 ? 1 : 3];
                pixel[2] = greenFirst ? pair[3] : pair[2];
                pixel[3] = 255;
            }
        }
        s.format = R8G8B8A8;
        s.rowPitch = s.width * 4;
        s.slicePitch = s.rowPitch * s.height;
        s.pixels = target;
        at += s.slicePitch;
    }
}

}  // namespace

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
    std::vector<DDSSubImage> subs(store_->SubImageCount());
    for (uint32_t i = 0; i < store_->SubImageCount(); ++i) {
        subs[i] = store_->SubImage(i);
        if (subs[i].format != d.format) {
            Log::Error("DDS sub-image of another format refused");
            return false;
        }
    }
    std::vector<uint8_t> expanded;
    if (d.format == R8G8_B8G8 || d.format == G8R8_G8B8) {
        expandPairs(*store_, expanded, subs);
        desc.format = R8G8B8A8;
    }
    std::vector<Gpu::SubresourceData> data;
    uint32_t index = 0;
    if (d.dimension == 4) {
        if (d.arraySize > 1) {
            Log::Error("DDS volume texture with an array refused");
            return false;
        }
        // One record per mip level over its slices, which must follow each other.
        for (uint32_t mip = 0; mip < d.mipLevels; ++mip) {
            const DDSSubImage& first = subs[index];
            const uint32_t slices = std::max(1u, d.depth >> mip);
            for (uint32_t z = 1; z < slices; ++z) {
                const DDSSubImage& slice = subs[index + z];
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
        for (const DDSSubImage& s : subs) {
            data.push_back({s.pixels, s.rowPitch, s.slicePitch});
        }
    }
    texture = device.CreateTexture(desc, data.data());
    return texture != nullptr;
}

}  // namespace Talvek
