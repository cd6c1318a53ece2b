// Pictures in every format FreeImage decodes (PNG, JPEG, TGA, BMP and more), held as a
// 32-bit bitmap, optionally premultiplied by alpha, and resampled bicubically for mip levels.
#pragma once

#include "engine/graphics/device/ImageLoader.h"

struct FIBITMAP;

namespace Talvek {

class FIImage : public ImageLoader {
public:
    FIImage() = default;
    explicit FIImage(FIBITMAP* bitmap) : bitmap_(bitmap) {}

    // The type comes from the file name, else from the bytes; false (logged with the
    // identifier) when neither tells it or FreeImage cannot decode it.
    [[nodiscard]] bool Init(const DataLocation& location, unsigned& width, unsigned& height, bool premultiply) override;
    void Deinit() override;
    ImageLoader* ResizeNew(const Vector2& size) const override;
    void CreatePixels(unsigned char*& pixels) override;
    void DestroyPixels(unsigned char*& pixels) override;

    FIBITMAP* Bitmap() const { return bitmap_; }

private:
    FIBITMAP* bitmap_ = nullptr;
};

}  // namespace Talvek
