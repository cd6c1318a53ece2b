#include "tools/bakers/BakeSource.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/core/Log.h"

namespace Talvek::Bake {

bool BakeSource::Open(const std::string& path) {
    path_ = path;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("%s: cannot be read", path.c_str());
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty()) {
        Log::Error("%s: is empty", path.c_str());
        return false;
    }
    auto* memory = new char[text.size()];
    text.copy(memory, text.size());
    const DataLocation location(memory, static_cast<unsigned>(text.size()), path, true);
    return document_.Read(location) && document_.Root() != nullptr;
}

bool BakeSource::Fail(const std::string& key, const std::string& fault) const {
    Log::Error("%s: %s: %s", path_.c_str(), key.c_str(), fault.c_str());
    return false;
}

std::string BakeSource::Key(const std::string& at, const char* key) { return at.empty() ? key : at + "." + key; }

std::string BakeSource::Item(const std::string& at, const char* key, size_t index) {
    return Key(at, key) + "[" + std::to_string(index) + "]";
}

bool BakeSource::Text(const FileObjectSubNode& node, const std::string& at, const char* key, std::string& out) const {
    const FileDataSubNode* data = node.Data(key);
    if (data == nullptr) {
        return Fail(Key(at, key), node[key] == nullptr ? "is missing" : "must be a single value");
    }
    out = data->AsString();
    return true;
}

bool BakeSource::OptionalText(const FileObjectSubNode& node, const std::string& at, const char* key,
                              std::string& out) const {
    return node[key] == nullptr || Text(node, at, key, out);
}

bool BakeSource::number_(const FileSubNode* node, const std::string& key, float& out) const {
    const auto* data = node != nullptr && node->Type() == FileSubNode::DataNode
                           ? static_cast<const FileDataSubNode*>(node)
                           : nullptr;
    if (data == nullptr) {
        return Fail(key, node == nullptr ? "is missing" : "must be a number");
    }
    std::istringstream stream(data->AsString());
    float value = 0.0f;
    stream >> value;
    if (!stream || !(stream >> std::ws).eof()) {
        return Fail(key, "\"" + data->AsString() + "\" is not a number");
    }
    out = value;
    return true;
}

bool BakeSource::Number(const FileObjectSubNode& node, const std::string& at, const char* key, float& out,
                        bool required) const {
    if (!required && node[key] == nullptr) {
        return true;
    }
    return number_(node[key], Key(at, key), out);
}

bool BakeSource::Unsigned(const FileObjectSubNode& node, const std::string& at, const char* key, uint32_t& out,
                          bool required) const {
    float value = static_cast<float>(out);
    if (!Number(node, at, key, value, required)) {
        return false;
    }
    if (value < 0.0f || value != static_cast<float>(static_cast<uint32_t>(value))) {
        return Fail(Key(at, key), "must be a whole number of 0 or more");
    }
    out = static_cast<uint32_t>(value);
    return true;
}

bool BakeSource::Flag(const FileObjectSubNode& node, const std::string& at, const char* key, bool& out) const {
    const FileSubNode* child = node[key];
    if (child == nullptr) {
        return true;
    }
    const FileDataSubNode* data = node.Data(key);
    if (data == nullptr || !data->IsBool()) {
        return Fail(Key(at, key), "must be true or false");
    }
    out = data->AsBool();
    return true;
}

bool BakeSource::Enum(const FileObjectSubNode& node, const std::string& at, const char* key, EnumNames names,
                      uint32_t& out) const {
    const FileSubNode* child = node[key];
    if (child == nullptr) {
        return true;
    }
    const FileDataSubNode* data = node.Data(key);
    if (data == nullptr) {
        return Fail(Key(at, key), "must be a single value");
    }
    for (const auto& [name, value] : names) {
        if (data->AsString() == name) {
            out = value;
            return true;
        }
    }
    std::string known;
    for (const auto& entry : names) {
        known += known.empty() ? "" : ", ";
        known += entry.first;
    }
    float number = 0.0f;
    std::istringstream stream(data->AsString());
    if ((stream >> number) && (stream >> std::ws).eof() && number >= 0.0f &&
        number == static_cast<float>(static_cast<uint32_t>(number))) {
        out = static_cast<uint32_t>(number);
        return true;
    }
    return Fail(Key(at, key), "\"" + data->AsString() + "\" is none of " + known);
}

bool BakeSource::Numbers(const FileObjectSubNode& node, const std::string& at, const char* key, size_t count,
                         float* out) const {
    if (node[key] == nullptr) {
        return true;
    }
    std::vector<float> values;
    if (!NumberList(node, at, key, values)) {
        return false;
    }
    if (values.size() != count) {
        return Fail(Key(at, key), "needs " + std::to_string(count) + " numbers, has " + std::to_string(values.size()));
    }
    std::copy(values.begin(), values.end(), out);
    return true;
}

bool BakeSource::NumberList(const FileObjectSubNode& node, const std::string& at, const char* key,
                            std::vector<float>& out) const {
    out.clear();
    if (node[key] == nullptr) {
        return true;
    }
    const FileArraySubNode* list = node.Array(key);
    if (list == nullptr) {
        return Fail(Key(at, key), "must be a list of numbers");
    }
    out.resize(list->Size());
    for (size_t i = 0; i < list->Size(); ++i) {
        if (!number_((*list)[i], Item(at, key, i), out[i])) {
            return false;
        }
    }
    return true;
}

bool BakeSource::Objects(const FileObjectSubNode& node, const std::string& at, const char* key,
                         std::vector<const FileObjectSubNode*>& out) const {
    out.clear();
    if (node[key] == nullptr) {
        return true;
    }
    const FileArraySubNode* list = node.Array(key);
    if (list == nullptr) {
        return Fail(Key(at, key), "must be a list");
    }
    for (size_t i = 0; i < list->Size(); ++i) {
        const FileObjectSubNode* item = list->Object(i);
        if (item == nullptr) {
            return Fail(Item(at, key, i), "must be a set of keys");
        }
        out.push_back(item);
    }
    return true;
}

}  // namespace Talvek::Bake
