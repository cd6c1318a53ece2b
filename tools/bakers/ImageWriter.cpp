#include "tools/bakers/ImageWriter.h"

#include <filesystem>
#include <fstream>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/core/Log.h"

namespace Talvek::Bake {

uint32_t ImageWriter::AddBytes(uint32_t bytes, uint32_t align) {
    const size_t at = (bytes_.size() + align - 1) / align * align;
    bytes_.resize(at + bytes, 0);
    return static_cast<uint32_t>(at);
}

uint32_t ImageWriter::AddCopy(const void* data, uint32_t bytes, uint32_t align) {
    const uint32_t at = AddBytes(bytes, align);
    if (bytes > 0) {
        std::memcpy(bytes_.data() + at, data, bytes);
    }
    return at;
}

bool ImageWriter::Save(const std::string& path) const {
    const std::filesystem::path target(path);
    std::error_code error;
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), error);
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
    if (!out) {
        Log::Error("%s: cannot be written", path.c_str());
        return false;
    }
    return true;
}

void CopyText(char* field, size_t size, const std::string& text) {
    BakeHelper::CopyString(field, text, static_cast<unsigned>(size));
}

}  // namespace Talvek::Bake
