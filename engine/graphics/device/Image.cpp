#include "engine/graphics/device/Image.h"

#include <cctype>
#include <string>

#include "engine/foundation/data/DataLocation.h"
#include "engine/graphics/device/DDSImage.h"
#include "engine/graphics/device/FIImage.h"

namespace Talvek {

bool Image::NamesDDS(const std::string& identifier) {
    if (identifier.size() < 3) {
        return false;
    }
    std::string extension = identifier.substr(identifier.size() - 3);
    for (char& c : extension) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return extension == "DDS";
}

bool Image::Init(const DataLocation& location, bool premultiply) {
    Deinit();
    if (NamesDDS(location.Identifier())) {
        loader_ = new DDSImage;
        type_ = DDS;
    } else {
        loader_ = new FIImage;
        type_ = FreeImage;
    }
    if (!loader_->Init(location, width_, height_, premultiply)) {
        delete loader_;
        loader_ = nullptr;
        return false;
    }
    return true;
}

void Image::Deinit() {
    if (loader_ != nullptr) {
        loader_->Deinit();
        delete loader_;
        loader_ = nullptr;
    }
}

Image Image::ResizeNew(const Vector2& size) const {
    Image resized;
    resized.type_ = type_;
    resized.loader_ = loader_ != nullptr ? loader_->ResizeNew(size) : nullptr;
    resized.width_ = size.x > 0 ? unsigned(size.x) : 0;
    resized.height_ = size.y > 0 ? unsigned(size.y) : 0;
    return resized;
}

void Image::CreatePixels(unsigned char*& pixels) {
    pixels = nullptr;
    if (loader_ != nullptr) {
        loader_->CreatePixels(pixels);
    }
}

void Image::DestroyPixels(unsigned char*& pixels) {
    if (loader_ != nullptr) {
        loader_->DestroyPixels(pixels);
    }
}

}  // namespace Talvek
