#include "engine/graphics/device/FIImage.h"

#include <FreeImage.h>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/core/Log.h"

namespace Talvek {

namespace {

// Converts to 32 bits per pixel, unloading the original when a copy was made.
FIBITMAP* to32Bits(FIBITMAP* bitmap) {
    if (bitmap == nullptr || FreeImage_GetBPP(bitmap) == 32) {
        return bitmap;
    }
    FIBITMAP* converted = FreeImage_ConvertTo32Bits(bitmap);
    FreeImage_Unload(bitmap);
    return converted;
}

}  // namespace

bool FIImage::Init(const DataLocation& location, unsigned& width, unsigned& height, bool premultiply) {
    Deinit();
    if (location.Invalid()) {
        Log::Error("%s: image file missing", location.Identifier().c_str());
        return false;
    }
    FIMEMORY* stream = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(location.Memory()), location.Size());
    if (stream == nullptr) {
        return false;
    }
    FREE_IMAGE_FORMAT type = FreeImage_GetFIFFromFilename(location.Identifier().c_str());
    if (type == FIF_UNKNOWN) {
        type = FreeImage_GetFileTypeFromMemory(stream, 0);
    }
    FIBITMAP* bitmap = nullptr;
    if (type != FIF_UNKNOWN && FreeImage_FIFSupportsReading(type)) {
        bitmap = FreeImage_LoadFromMemory(type, stream, 0);
    }
    FreeImage_CloseMemory(stream);
    bitmap_ = to32Bits(bitmap);
    if (bitmap_ == nullptr) {
        Log::Error("%s: not an image FreeImage can decode", location.Identifier().c_str());
        return false;
    }
    width = FreeImage_GetWidth(bitmap_);
    height = FreeImage_GetHeight(bitmap_);
    if (premultiply) {
        for (unsigned y = 0; y < height; ++y) {
            BYTE* row = FreeImage_GetScanLine(bitmap_, int(y));
            for (unsigned x = 0; x < width; ++x) {
                BYTE* pixel = row + x * 4;
                const unsigned alpha = pixel[FI_RGBA_ALPHA];
                pixel[FI_RGBA_RED] = BYTE(pixel[FI_RGBA_RED] * alpha / 255);
                pixel[FI_RGBA_GREEN] = BYTE(pixel[FI_RGBA_GREEN] * alpha / 255);
                pixel[FI_RGBA_BLUE] = BYTE(pixel[FI_RGBA_BLUE] * alpha / 255);
            }
        }
    }
    return true;
}

void FIImage::Deinit() {
    if (bitmap_ != nullptr) {
        FreeImage_Unload(bitmap_);
        bitmap_ = nullptr;
    }
}

ImageLoader* FIImage::ResizeNew(const Vector2& size) const {
    FIBITMAP* scaled = nullptr;
    if (bitmap_ != nullptr && size.x >= 1.0f && size.y >= 1.0f) {
        scaled = to32Bits(FreeImage_Rescale(bitmap_, int(size.x), int(size.y), FILTER_BICUBIC));
    }
    return new FIImage(scaled);
}

void FIImage::CreatePixels(unsigned char*& pixels) {
    pixels = nullptr;
    if (bitmap_ == nullptr) {
        return;
    }
    const unsigned width = FreeImage_GetWidth(bitmap_);
    const unsigned height = FreeImage_GetHeight(bitmap_);
    pixels = new unsigned char[size_t(width) * height * 4];
    for (unsigned y = 0; y < height; ++y) {
        // FreeImage keeps the bottom row first.
        const BYTE* source = FreeImage_GetScanLine(bitmap_, int(height - 1 - y));
        unsigned char* target = pixels + size_t(y) * width * 4;
        for (unsigned x = 0; x < width; ++x) {
            const BYTE* pixel = source + x * 4;
            target[x * 4 + 0] = pixel[FI_RGBA_RED];
            target[x * 4 + 1] = pixel[FI_RGBA_GREEN];
            target[x * 4 + 2] = pixel[FI_RGBA_BLUE];
            target[x * 4 + 3] = pixel[FI_RGBA_ALPHA];
        }
    }
}

void FIImage::DestroyPixels(unsigned char*& pixels) {
    delete[] pixels;
    pixels = nullptr;
}

}  // namespace Talvek
