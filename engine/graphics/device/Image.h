// A picture read from a data location on its way to a texture. Names ending in "dds" (any
// letter case) load through the DDS reader, which keeps the file's GPU format and layers;
// every other file decodes through FreeImage into 32-bit R, G, B, A pixels, top row first.
// Init runs on a loader thread, the rest on the thread that makes the texture.
#pragma once

#include "engine/foundation/math/Vector2.h"
#include "engine/graphics/device/ImageLoader.h"

namespace Talvek {

class DataLocation;

class Image {
public:
    enum Type { FreeImage = 0, DDS = 1 };

    // Picks the loader by name and runs it; false (the image then without a loader) when
    // the loader refuses the data.
    [[nodiscard]] bool Init(const DataLocation& location, bool premultiply);
    // Frees the loader (nothing when there is none).
    void Deinit();

    Vector2 Size() const { return Vector2(float(width_), float(height_)); }
    // An image of the same type resampled to the size; DDS images give one without a loader.
    Image ResizeNew(const Vector2& size) const;
    void CreatePixels(unsigned char*& pixels);
    void DestroyPixels(unsigned char*& pixels);

    ImageLoader* Loader() const { return loader_; }
    Type ImageType() const { return type_; }
    unsigned Width() const { return width_; }
    unsigned Height() const { return height_; }

    // True when the identifier's last three characters are "dds" in any letter case.
    static bool NamesDDS(const std::string& identifier);

private:
    ImageLoader* loader_ = nullptr;
    Type type_ = FreeImage;
    unsigned width_ = 1;
    unsigned height_ = 1;
};

}  // namespace Talvek
