#include "engine/foundation/data/DataFileIO.h"

#include <fstream>
#include <ostream>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/core/Log.h"

namespace Talvek {

DataFileIO::DataFileIO() : root_(new FileObjectSubNode()) {}

DataFileIO::~DataFileIO() { delete root_; }

void DataFileIO::Write(std::ostream& stream) { stream << AsString(); }

void DataFileIO::Root(const FileObjectSubNode* node) {
    if (node == nullptr) {
        return;
    }
    if (root_ == nullptr) {
        root_ = new FileObjectSubNode(*node);
        return;
    }
    *root_ = *node;
}

void DataFileIO::Close() {
    delete root_;
    root_ = nullptr;
}

bool DataFileIO::beginRead_(const DataLocation& location) {
    if (location.Invalid()) {
        return false;
    }
    if ((flags_ & ReadFlag) != 0 || root_ == nullptr) {
        delete root_;
        root_ = new FileObjectSubNode();
    }
    return true;
}

bool DataFileIO::finishRead_(FileObjectSubNode&& parsed) {
    *root_ = std::move(parsed);
    flags_ |= ReadFlag;
    return true;
}

void DataFileIO::writeFile_(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::out | std::ios::trunc);
    if (!file) {
        Log::Error("%s: cannot open for writing", path.c_str());
        return;
    }
    file << text;
    if (!file.flush()) {
        Log::Error("%s: writing failed", path.c_str());
    }
}

}  // namespace Talvek
