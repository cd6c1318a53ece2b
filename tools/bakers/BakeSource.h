// A baker's readable source: a YAML document read from a real path, and typed reads of its
// keys that log "file: key: fault" for anything missing or malformed. Keys are named by
// their path from the root ("Passes[0].Samplers[1].Filter"). Used by one thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/data/DataFileIOYAML.h"
#include "engine/foundation/data/FileSubNode.h"

namespace Talvek::Bake {

// A named number of a device enumeration as sources may spell it.
using EnumNames = std::initializer_list<std::pair<const char*, uint32_t>>;

class BakeSource {
public:
    // Reads the YAML file at the real path; false (logged) when it is missing or malformed.
    bool Open(const std::string& path);

    const std::string& Path() const { return path_; }
    const FileObjectSubNode& Root() const { return *document_.Root(); }

    // Logs "file: key: fault" and returns false.
    bool Fail(const std::string& key, const std::string& fault) const;

    // The text of a required key.
    bool Text(const FileObjectSubNode& node, const std::string& at, const char* key, std::string& out) const;
    // The text of an optional key (out keeps its value when the key is absent).
    bool OptionalText(const FileObjectSubNode& node, const std::string& at, const char* key, std::string& out) const;
    // A number; optional ones keep out when absent.
    bool Number(const FileObjectSubNode& node, const std::string& at, const char* key, float& out,
                bool required = false) const;
    bool Unsigned(const FileObjectSubNode& node, const std::string& at, const char* key, uint32_t& out,
                  bool required = false) const;
    bool Flag(const FileObjectSubNode& node, const std::string& at, const char* key, bool& out) const;
    // An enumeration given by name or number; optional, out keeps its value when absent.
    bool Enum(const FileObjectSubNode& node, const std::string& at, const char* key, EnumNames names,
              uint32_t& out) const;
    // A list of exactly count numbers ([x, y, z]); optional, out keeps its values when absent.
    bool Numbers(const FileObjectSubNode& node, const std::string& at, const char* key, size_t count,
                 float* out) const;
    // A list of numbers of any length; optional, out empty when absent.
    bool NumberList(const FileObjectSubNode& node, const std::string& at, const char* key,
                    std::vector<float>& out) const;
    // The objects of an optional list key; false when it is present but not a list of objects.
    bool Objects(const FileObjectSubNode& node, const std::string& at, const char* key,
                 std::vector<const FileObjectSubNode*>& out) const;

    // "at.key", or "key" at the root.
    static std::string Key(const std::string& at, const char* key);
    static std::string Item(const std::string& at, const char* key, size_t index);

private:
    bool number_(const FileSubNode* node, const std::string& key, float& out) const;

    std::string path_;
    DataFileIOYAML document_;
};

}  // namespace Talvek::Bake
