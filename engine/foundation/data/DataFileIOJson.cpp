#include "engine/foundation/data/DataFileIOJson.h"

#include <charconv>
#include <exception>
#include <memory>

#include <json/json.h>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/core/Log.h"

namespace Talvek {

namespace {

// Numbers keep their full value: integers exactly, reals as the shortest text that reads
// back as the same double.
std::string numberText(const Json::Value& value) {
    if (value.isInt64() && value.type() == Json::intValue) {
        return std::to_string(value.asInt64());
    }
    if (value.type() == Json::uintValue) {
        return std::to_string(value.asUInt64());
    }
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value.asDouble());
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

FileSubNode* createNode_(const Json::Value& value, const std::string& name) {
    FileSubNode* node = nullptr;
    switch (value.type()) {
        case Json::nullValue:
        case Json::objectValue: {
            auto* object = new FileObjectSubNode();
            for (const std::string& member : value.getMemberNames()) {
                object->AddChild(createNode_(value[member], member));
            }
            node = object;
            break;
        }
        case Json::arrayValue: {
            auto* array = new FileArraySubNode();
            for (const Json::Value& element : value) {
                array->AddChild(createNode_(element, "ArrayNode"));
            }
            node = array;
            break;
        }
        case Json::booleanValue:
            node = new FileDataSubNode(value.asBool());
            break;
        case Json::stringValue:
            node = new FileDataSubNode(value.asString());
            break;
        case Json::intValue:
        case Json::uintValue:
        case Json::realValue:
            node = new FileDataSubNode(numberText(value));
            break;
    }
    if (node != nullptr) {
        node->Name(name);
    }
    return node;
}

// The JSON value of a data leaf: a boolean, a number when the whole text is one (so a text
// such as 12abc stays a string), else the text as a string.
Json::Value leafValue(const FileDataSubNode& data) {
    if (data.IsBool()) {
        return Json::Value(data.AsBool());
    }
    const std::string& text = data.AsString();
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const char* digits = (begin != end && *begin == '-') ? begin + 1 : begin;
    if (digits == end || *digits < '0' || *digits > '9') {
        return Json::Value(text);
    }
    int64_t integer = 0;
    if (auto [stop, error] = std::from_chars(begin, end, integer); error == std::errc() && stop == end) {
        return Json::Value(static_cast<Json::Int64>(integer));
    }
    uint64_t large = 0;
    if (auto [stop, error] = std::from_chars(begin, end, large); error == std::errc() && stop == end) {
        return Json::Value(static_cast<Json::UInt64>(large));
    }
    double real = 0.0;
    if (auto [stop, error] = std::from_chars(begin, end, real); error == std::errc() && stop == end) {
        return Json::Value(real);
    }
    return Json::Value(text);
}

void createJsonNode_(Json::Value& json, const FileSubNode& node);

Json::Value valueOf(const FileSubNode& node) {
    switch (node.Type()) {
        case FileSubNode::ArrayNode: {
            Json::Value array(Json::arrayValue);
            createJsonNode_(array, node);
            return array;
        }
        case FileSubNode::ObjectNode: {
            Json::Value object(Json::objectValue);
            createJsonNode_(object, node);
            return object;
        }
        case FileSubNode::DataNode:
            return leafValue(static_cast<const FileDataSubNode&>(node));
    }
    return Json::Value();
}

// Fills a JSON array or object with the node's elements or children (in name order).
void createJsonNode_(Json::Value& json, const FileSubNode& node) {
    if (node.Type() == FileSubNode::ArrayNode) {
        const auto& array = static_cast<const FileArraySubNode&>(node);
        for (size_t i = 0; i < array.Size(); ++i) {
            json.append(valueOf(*array[i]));
        }
    } else if (node.Type() == FileSubNode::ObjectNode) {
        for (const FileSubNode* child : static_cast<const FileObjectSubNode&>(node)) {
            json[child->NameRef()] = valueOf(*child);
        }
    }
}

// JsonCpp's error report on one line: its bullet, line breaks and indentation folded away.
std::string oneLine(const std::string& errors) {
    std::string line;
    bool blank = true;
    for (char c : errors) {
        const bool space = c == '\n' || c == ' ' || c == '\t' || c == '*';
        if (space) {
            blank = blank || !line.empty();
            continue;
        }
        if (blank && !line.empty()) {
            line += ' ';
        }
        blank = false;
        line += c;
    }
    return line;
}

}  // namespace

bool DataFileIOJson::Read(const DataLocation& location) {
    if (!beginRead_(location)) {
        return false;
    }
    const char* file = location.Identifier().c_str();
    Json::CharReaderBuilder builder;
    builder["collectComments"] = true;
    builder["failIfExtra"] = true;
    builder["stackLimit"] = static_cast<int>(MaxDepth);
    Json::Value top;
    std::string errors;
    try {
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        if (!reader->parse(location.Memory(), location.Memory() + location.Size(), &top, &errors)) {
            Log::Error("%s: JSON error: %s", file, oneLine(errors).c_str());
            return false;
        }
    } catch (const std::exception& error) {
        Log::Error("%s: JSON error: %s", file, error.what());
        return false;
    }
    if (top.type() != Json::objectValue && top.type() != Json::nullValue) {
        Log::Error("%s: the top-level value is not an object", file);
        return false;
    }
    std::unique_ptr<FileSubNode> parsed(createNode_(top, "Root"));
    finishRead_(std::move(static_cast<FileObjectSubNode&>(*parsed)));
    return true;
}

void DataFileIOJson::Write(const std::string& path) {
    if (Root() == nullptr) {
        return;
    }
    Json::Value top(Json::objectValue);
    createJsonNode_(top, *Root());
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "    ";
    writeFile_(path, Json::writeString(builder, top));
}

std::string DataFileIOJson::AsString() {
    if (Root() == nullptr) {
        return {};
    }
    Json::Value top(Json::objectValue);
    createJsonNode_(top, *Root());
    return top.toStyledString();
}

}  // namespace Talvek
