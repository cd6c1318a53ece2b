#include "engine/foundation/data/SElement.h"

#include <cmath>
#include <cstdint>

namespace Talvek {

namespace {

const char* const VectorNames[] = {"X", "Y", "Z", "W"};
const char* const ColorNames[] = {"R", "G", "B", "A"};

// Builds an object of float components (hint 2 each) and adds it under the element's name.
FileObjectSubNode& writeComponents(FileObjectSubNode& parent, const std::string& name, unsigned hint,
                                   const float* values, const char* const* names, int count) {
    auto* object = new FileObjectSubNode();
    object->Name(name);
    object->Hint(hint);
    for (int i = 0; i < count; ++i) {
        object->AddData(names[i], values[i], FloatHint);
    }
    parent.AddChild(object);
    return parent;
}

// Reads each present component of an object node; absent ones keep their value.
void readComponents(const FileSubNode& node, float* values, const char* const* names, int count) {
    if (node.Type() != FileSubNode::ObjectNode) {
        return;
    }
    const auto& object = static_cast<const FileObjectSubNode&>(node);
    for (int i = 0; i < count; ++i) {
        if (const FileDataSubNode* component = object.Data(names[i])) {
            values[i] = component->AsF32();
        }
    }
}

const FileDataSubNode* dataOf(const FileSubNode& node) {
    return node.Type() == FileSubNode::DataNode ? static_cast<const FileDataSubNode*>(&node) : nullptr;
}

// Reads the low bits of the text's unsigned value into an integer variable.
template <class T>
const FileSubNode& readLowBits(const FileSubNode& node, T& out) {
    if (const FileDataSubNode* data = dataOf(node)) {
        out = static_cast<T>(data->AsU32());
    }
    return node;
}

}  // namespace

FileObjectSubNode& operator<<(FileObjectSubNode& parent, const SElement<char>& element) {
    parent.AddData(element.name, static_cast<int>(static_cast<signed char>(element.value)), element.hint);
    return parent;
}

FileObjectSubNode& operator<<(FileObjectSubNode& parent, const SElement<unsigned char>& element) {
    parent.AddData(element.name, static_cast<unsigned>(element.value), element.hint);
    return parent;
}

FileObjectSubNode& operator<<(FileObjectSubNode& parent, const SElement<Vector2>& element) {
    const float values[] = {element.value.x, element.value.y};
    return writeComponents(parent, element.name, element.hint, values, VectorNames, 2);
}

FileObjectSubNode& operator<<(FileObjectSubNode& parent, const SElement<Vector3>& element) {
    const float values[] = {element.value.x, element.value.y, element.value.z};
    return writeComponents(parent, element.name, element.hint, values, VectorNames, 3);
}

FileObjectSubNode& operator<<(FileObjectSubNode& parent, const SElement<Vector4>& element) {
    const float values[] = {element.value.x, element.value.y, element.value.z, element.value.w};
    return writeComponents(parent, element.name, element.hint, values, VectorNames, 4);
}

FileObjectSubNode& operator<<(FileObjectSubNode& parent, const SElement<Color>& element) {
    const float values[] = {element.value.r, element.value.g, element.value.b, element.value.a};
    return writeComponents(parent, element.name, element.hint, values, ColorNames, 4);
}

FileObjectSubNode& operator<<(FileObjectSubNode& parent, const SElement<AABB>& element) {
    FileObjectSubNode* box = parent.AddObject(element.name);
    box->Hint(element.hint);
    *box << SElement<Vector3>{"Min", element.value.Min(), Vector3Hint}
         << SElement<Vector3>{"Max", element.value.Max(), Vector3Hint};
    return parent;
}

const FileSubNode& operator>>(const FileSubNode& node, bool& out) {
    if (const FileDataSubNode* data = dataOf(node)) {
        out = data->AsBool();
    }
    return node;
}

const FileSubNode& operator>>(const FileSubNode& node, float& out) {
    if (const FileDataSubNode* data = dataOf(node)) {
        out = data->AsF32();
    }
    return node;
}

const FileSubNode& operator>>(const FileSubNode& node, double& out) {
    if (const FileDataSubNode* data = dataOf(node)) {
        out = data->AsF32();
    }
    return node;
}

const FileSubNode& operator>>(const FileSubNode& node, int& out) { return readLowBits(node, out); }
const FileSubNode& operator>>(const FileSubNode& node, unsigned int& out) { return readLowBits(node, out); }
const FileSubNode& operator>>(const FileSubNode& node, short& out) { return readLowBits(node, out); }
const FileSubNode& operator>>(const FileSubNode& node, unsigned short& out) { return readLowBits(node, out); }
const FileSubNode& operator>>(const FileSubNode& node, unsigned char& out) { return readLowBits(node, out); }

const FileSubNode& operator>>(const FileSubNode& node, char& out) {
    if (const FileDataSubNode* data = dataOf(node)) {
        // Truncated toward zero; values beyond any integer are clamped first, since converting
        // them directly is undefined.
        const float truncated = std::trunc(data->AsF32());
        const int64_t whole = truncated >= 9.0e18f    ? INT64_MAX
                              : truncated <= -9.0e18f ? INT64_MIN
                                                      : static_cast<int64_t>(truncated);
        out = static_cast<char>(static_cast<uint8_t>(static_cast<uint64_t>(whole) & 0xFF));
    }
    return node;
}

const FileSubNode& operator>>(const FileSubNode& node, std::string& out) {
    if (const FileDataSubNode* data = dataOf(node)) {
        out = data->AsString();
    }
    return node;
}

const FileSubNode& operator>>(const FileSubNode& node, Vector2& out) {
    float values[] = {out.x, out.y};
    readComponents(node, values, VectorNames, 2);
    out = Vector2(values[0], values[1]);
    return node;
}

const FileSubNode& operator>>(const FileSubNode& node, Vector3& out) {
    float values[] = {out.x, out.y, out.z};
    readComponents(node, values, VectorNames, 3);
    out = Vector3(values[0], values[1], values[2]);
    return node;
}

const FileSubNode& operator>>(const FileSubNode& node, Vector4& out) {
    float values[] = {out.x, out.y, out.z, out.w};
    readComponents(node, values, VectorNames, 4);
    out = Vector4(values[0], values[1], values[2], values[3]);
    return node;
}

const FileSubNode& operator>>(const FileSubNode& node, Color& out) {
    float values[] = {out.r, out.g, out.b, out.a};
    readComponents(node, values, ColorNames, 4);
    out = Color(values[0], values[1], values[2], values[3]);
    return node;
}

const FileSubNode& operator>>(const FileSubNode& node, AABB& out) {
    if (node.Type() != FileSubNode::ObjectNode) {
        return node;
    }
    const auto& box = static_cast<const FileObjectSubNode&>(node);
    Vector3 corner = out.Min();
    if (const FileSubNode* min = box["Min"]) {
        *min >> corner;
        out.Min(corner);
    }
    corner = out.Max();
    if (const FileSubNode* max = box["Max"]) {
        *max >> corner;
        out.Max(corner);
    }
    return node;
}

}  // namespace Talvek
