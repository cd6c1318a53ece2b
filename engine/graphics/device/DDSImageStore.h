// A DDS texture file read into memory: the decoded description, every sub-image (each mip
// level of each layer, or each depth slice of each mip level of a volume) and one
// 16-byte-aligned pixel buffer. The old pixel formats are mapped to DXGI formats and the
// few that need it converted while copying. Reading checks every size against the file
// before anything is copied; a refused file leaves an empty store and a message.
// A store is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Talvek {

struct DDSDescription {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t arraySize = 0;     // 6 per cube for cube maps
    uint32_t mipLevels = 0;
    uint32_t miscFlags = 0;     // bit 2 (4): cube map
    uint32_t alphaMode = 0;     // low three bits 2: colours premultiplied by alpha
    uint32_t format = 0;        // DXGI number
    uint32_t dimension = 0;     // 2 one-dimensional, 3 two-dimensional, 4 volume
};

struct DDSSubImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;
    uint32_t rowPitch = 0;
    uint32_t slicePitch = 0;
    uint8_t* pixels = nullptr;
};

class DDSImageStore {
public:
    static constexpr uint32_t CubeMapFlag = 0x4;
    static constexpr uint32_t AlphaPremultiplied = 2;
    static constexpr uint32_t MaxSide = 16384;   // texels; a larger side is refused

    DDSImageStore() = default;
    ~DDSImageStore();
    DDSImageStore(const DDSImageStore&) = delete;
    DDSImageStore& operator=(const DDSImageStore&) = delete;

    // Reads a whole DDS file. False with the reason in fault (the store then empty) for a
    // file that is short, not DDS, of a layout or format the reader refuses, or whose
    // pixel data does not fit.
    [[nodiscard]] bool Read(const void* bytes, size_t size, std::string& fault);
    // Multiplies colour by alpha in place for the uncompressed formats with alpha that
    // hold normalised or float channels; false, pixels unchanged, for every other format
    // and for data that is premultiplied already.
    bool Premultiply();
    // Frees the pixels and the table and zeroes the description.
    void Release();

    const DDSDescription& Description() const { return description_; }
    bool CubeMap() const { return (description_.miscFlags & CubeMapFlag) != 0; }
    uint32_t SubImageCount() const { return count_; }
    const DDSSubImage& SubImage(uint32_t i) const { return subImages_[i]; }
    uint32_t PixelBytes() const { return size_; }

    // The row and slice pitch of a sub-image of a format (DXGI number) at a size; bits
    // overrides the format's bits per pixel when not 0 (old formats before expansion).
    static void Pitch(uint32_t format, uint32_t width, uint32_t height, uint32_t bits, uint32_t& rowPitch,
                      uint32_t& slicePitch);
    // Bits per pixel of an uncompressed DXGI format, 0 when it has no fixed size.
    static uint32_t BitsPerPixel(uint32_t format);
    static bool BlockCompressed(uint32_t format);

private:
    // Checks the description, sizes the sub-images (refusing pixels the file's remaining
    // bytes cannot hold) and allocates the table and buffer.
    bool layout_(uint32_t fileBits, size_t available, std::string& fault);

    uint32_t count_ = 0;
    uint32_t size_ = 0;
    DDSDescription description_;
    DDSSubImage* subImages_ = nullptr;
    uint8_t* pixels_ = nullptr;
};

}  // namespace Talvek
