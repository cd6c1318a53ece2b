// The loader behind an Image: DDSImage keeps a DDS file's own GPU format and layers,
// FIImage decodes every other format into 32-bit pixels. Init runs on a loader thread,
// the rest on the thread that makes the texture; one thread at a time.
#pragma once

#include "engine/foundation/math/Vector2.h"

namespace Talvek {

class DataLocation;

class ImageLoader {
public:
    virtual ~ImageLoader() = default;

    // Reads the location; reports the top level's size. False when the data is refused.
    [[nodiscard]] virtual bool Init(const DataLocation& location, unsigned& width, unsigned& height, bool premultiply) = 0;
    virtual void Deinit() = 0;
    // A new loader holding a copy resampled to the size; null when the loader cannot.
    virtual ImageLoader* ResizeNew(const Vector2& size) const { return nullptr; }
    // A new copy of the pixels: rows of R, G, B, A bytes, the top row first; the caller
    // hands it back to DestroyPixels. Nothing for loaders without 32-bit pixels.
    virtual void CreatePixels(unsigned char*& pixels) {}
    virtual void DestroyPixels(unsigned char*& pixels) {}
};

}  // namespace Talvek
