#include "engine/app/SettingsFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/data/FileSubNode.h"

namespace Talvek {

namespace {

// The number a text wholly spells (blanks around it allowed); false for anything else.
bool wholeNumber(const std::string& text, float& out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(begin, &end);
    if (end == begin || errno == ERANGE) {
        return false;
    }
    while (*end == ' ' || *end == '\t') {
        ++end;
    }
    if (*end != '\0') {
        return false;
    }
    out = value;
    return true;
}

}  // namespace

SettingsFile::SettingsFile() : reader_(std::make_unique<DataFileIOYAML>()) {}

SettingsFile::~SettingsFile() = default;

void SettingsFile::Read(const DataLocation& file) {
    // Warnings name the real file where there is one, else the path it was asked for.
    const std::string realPath = file.Invalid() ? std::string() : DataLocation::FindFile(file.Identifier());
    name_ = !realPath.empty() ? realPath : file.Identifier();
    unparsed_ = false;
    unparsedText_.clear();
    reader_ = std::make_unique<DataFileIOYAML>();
    // A missing file leaves the empty root: every key takes its default. A file that does not
    // parse does too, and its text is kept for the next save, which would replace it; so does
    // one too large to be settings, of which only the first MaxSize bytes are kept.
    if (!file.Invalid() && file.Size() > MaxSize) {
        unparsed_ = true;
        unparsedText_.assign(file.Memory(), MaxSize);
        Log::Warning("%s: more than %u bytes, too large for a settings file; it is not read, the defaults are "
                     "used, and its first %u bytes are kept as \"Settings.yml.bad\" when the settings are saved",
                     name_.c_str(), MaxSize, MaxSize);
    } else if (!reader_->Read(file) && !file.Invalid()) {
        unparsed_ = true;
        unparsedText_.assign(file.Memory(), file.Size());
        Log::Warning("%s: cannot be read as settings; the defaults are used, and the file is kept as "
                     "\"Settings.yml.bad\" when the settings are saved",
                     name_.c_str());
    }
}

bool SettingsFile::Number(const FileObjectSubNode& settings, const char* key, float& value, float fallback,
                          float low, float high, bool zeroAllowed, const char* fallbackText) const {
    const FileDataSubNode* node = settings.Data(key);
    if (node == nullptr) {
        return true;
    }
    float read = 0.0f;
    const char* fault = nullptr;
    if (!wholeNumber(node->AsString(), read) || std::isnan(read)) {
        fault = "not a number";
    } else if ((read < low || read > high) && !(zeroAllowed && read == 0.0f)) {
        fault = "out of range";
    }
    if (fault == nullptr) {
        value = read;
        return true;
    }
    char used[32];
    if (fallbackText == nullptr) {
        std::snprintf(used, sizeof(used), "%g", fallback);
        fallbackText = used;
    }
    Log::Warning("%s: \"%s\" is \"%s\", %s (%g to %g); %s is used instead", name_.c_str(), key,
                 node->AsString().c_str(), fault, low, high, fallbackText);
    value = fallback;
    return false;
}

bool SettingsFile::Flag(const FileObjectSubNode& settings, const char* key, bool fallback) const {
    const FileDataSubNode* node = settings.Data(key);
    if (node == nullptr) {
        return fallback;
    }
    if (node->IsBool()) {
        return node->AsBool();
    }
    Log::Warning("%s: \"%s\" is \"%s\", not true or false; %s is used instead", name_.c_str(), key,
                 node->AsString().c_str(), fallback ? "true" : "false");
    return fallback;
}

void SettingsFile::UnparsedKept() {
    unparsed_ = false;
    unparsedText_.clear();
}

}  // namespace Talvek
