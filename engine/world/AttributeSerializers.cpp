// The data-tree forms of attribute values: serialize adds a packed value to an object node
// under the attribute's name, deserialize reads it back from the node of that name. The pair
// is chosen once, at registration, by type code, array flag and size; the functions work on
// packed bytes only, so one pair serves every system.
// Data of the wrong shape (an object where a number is expected, a number where a vector or
// an array is expected) is refused with a warning and leaves the packed value unchanged; an
// array node of more than 64 elements is cut to the 64 packed slots.
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/foundation/math/Color.h"
#include "engine/foundation/data/FileSubNode.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/SElement.h"
#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/math/Vector4.h"
#include "engine/world/AttributeAccessors.h"
#include "engine/world/FixedString.h"

namespace Talvek {
namespace {

const Attribute& attributeOf(void* object) { return *static_cast<const Attribute*>(object); }

template <class T>
T load(const char* data) {
    T value;
    std::memcpy(&value, data, sizeof(T));
    return value;
}

template <class T>
void store(char* data, const T& value) {
    std::memcpy(data, &value, sizeof(T));
}

// The unsigned value of a code-0 packed value of 1, 2 or 4 bytes.
uint32_t loadAny(const char* data, unsigned size) {
    switch (size) {
    case 1: return load<uint8_t>(data);
    case 2: return load<uint16_t>(data);
    default: return load<uint32_t>(data);
    }
}

// Keeps the low bytes of the number read ("300" in a byte reads as 44).
void storeAny(char* data, unsigned size, uint32_t value) {
    switch (size) {
    case 1: store(data, static_cast<uint8_t>(value)); break;
    case 2: store(data, static_cast<uint16_t>(value)); break;
    default: store(data, value); break;
    }
}

bool isComposite(AttributeType type) {
    return type == AttributeColor || type == AttributeVector2 || type == AttributeVector3 ||
           type == AttributeVector4;
}

bool expectKind(const Attribute& attribute, const FileSubNode& node, FileSubNode::FileSubNodeType kind) {
    if (node.Type() == kind) {
        return true;
    }
    static const char* const kinds[] = {"an object", "a value", "an array"};
    const unsigned found = node.Type() < 3 ? static_cast<unsigned>(node.Type()) : 0u;
    Log::Warning("attribute \"%s\": expected %s, found %s; the value is left unchanged",
                 attribute.name.c_str(), kinds[kind], kinds[found]);
    return false;
}

// The text of one scalar element (codes 0 to 4), as scalar attributes write it.
std::string scalarText(AttributeType type, unsigned size, const char* data) {
    FileDataSubNode node;
    switch (type) {
    case AttributeBool: node.SetValue(load<uint32_t>(data) != 0); break;
    case AttributeFloat: node.SetValue(load<float>(data)); break;
    case AttributeUnsigned: node.SetValue(load<uint32_t>(data)); break;
    case AttributeString: node.SetValue(load<FixedString>(data).Str()); break;
    default: node.SetValue(loadAny(data, size)); break;
    }
    return node.AsString();
}

// Reads one scalar (codes 0 to 4) from a data node into its packed form.
void readScalar(AttributeType type, unsigned size, const FileDataSubNode& node, char* data) {
    switch (type) {
    case AttributeBool: store<uint32_t>(data, node.AsBool() ? 1u : 0u); break;
    case AttributeFloat: store(data, node.AsF32()); break;
    case AttributeUnsigned: store(data, node.AsU32()); break;
    case AttributeString: store(data, FixedString(node.AsString())); break;
    default: storeAny(data, size, node.AsU32()); break;
    }
}

// Writes a colour or vector element as an object child of parent named name.
void writeComposite(AttributeType type, const std::string& name, const char* data, FileObjectSubNode& parent) {
    switch (type) {
    case AttributeColor: parent << SElement<Color>{name, load<Color>(data), 0}; break;
    case AttributeVector2: parent << SElement<Vector2>{name, load<Vector2>(data), 0}; break;
    case AttributeVector3: parent << SElement<Vector3>{name, load<Vector3>(data), 0}; break;
    default: parent << SElement<Vector4>{name, load<Vector4>(data), 0}; break;
    }
}

// Reads the components found in an object node; absent ones keep the packed value's.
template <class T>
void readInto(const FileSubNode& node, char* data) {
    T value = load<T>(data);
    node >> value;
    store(data, value);
}

void readComposite(AttributeType type, const FileSubNode& node, char* data) {
    switch (type) {
    case AttributeColor: readInto<Color>(node, data); break;
    case AttributeVector2: readInto<Vector2>(node, data); break;
    case AttributeVector3: readInto<Vector3>(node, data); break;
    default: readInto<Vector4>(node, data); break;
    }
}

// ---- Scalars ----------------------------------------------------------------------------

void serializeScalar(void* object, const AttributeWriteParam& param) {
    const Attribute& attribute = attributeOf(object);
    const std::string& name = attribute.name;
    FileObjectSubNode& parent = *param.parent;
    const char* data = param.data;
    switch (attribute.type) {
    case AttributeBool: parent << SElement<bool>{name, load<uint32_t>(data) != 0, 1}; break;
    case AttributeFloat: parent << SElement<float>{name, load<float>(data), 0}; break;
    case AttributeUnsigned: parent << SElement<uint32_t>{name, load<uint32_t>(data), 0}; break;
    case AttributeString: parent << SElement<std::string>{name, load<FixedString>(data).Str(), 4}; break;
    case AttributeAny:
        if (attribute.size == 1) {
            parent << SElement<unsigned char>{name, load<unsigned char>(data), 0};
        } else {
            parent << SElement<uint32_t>{name, loadAny(data, attribute.size), 0};
        }
        break;
    default: writeComposite(attribute.type, name, data, parent); break;
    }
}

void deserializeScalar(void* object, const AttributeReadParam& param) {
    const Attribute& attribute = attributeOf(object);
    if (isComposite(attribute.type)) {
        if (expectKind(attribute, *param.node, FileSubNode::ObjectNode)) {
            readComposite(attribute.type, *param.node, param.data);
        }
        return;
    }
    if (expectKind(attribute, *param.node, FileSubNode::DataNode)) {
        readScalar(attribute.type, attribute.size, static_cast<const FileDataSubNode&>(*param.node), param.data);
    }
}

// ---- Arrays -----------------------------------------------------------------------------

unsigned elementSize(const Attribute& attribute) { return (attribute.size - 4) / ATTRIBUTE_ARRAY_SLOTS; }

void serializeArray(void* object, const AttributeWriteParam& param) {
    const Attribute& attribute = attributeOf(object);
    const unsigned element = elementSize(attribute);
    const uint32_t count = AttributeDetail::clampCount(attribute, load<uint32_t>(param.data), "packed count");
    FileArraySubNode* array = param.parent->AddArray(attribute.name);
    for (uint32_t i = 0; i < count; ++i) {
        const char* data = param.data + 4 + i * element;
        if (isComposite(attribute.type)) {
            FileObjectSubNode scratch;
            writeComposite(attribute.type, attribute.name, data, scratch);
            array->AddChild(CloneFileSubNode(*scratch[attribute.name]));
        } else {
            array->AddData(attribute.name, scalarText(attribute.type, element, data));
        }
    }
}

// Elements are taken by position; their names are not looked at. Every element type but bool
// starts from zero bytes, so a vector element with a missing component reads it as 0.
void deserializeArray(void* object, const AttributeReadParam& param) {
    const Attribute& attribute = attributeOf(object);
    if (!expectKind(attribute, *param.node, FileSubNode::ArrayNode)) {
        return;
    }
    const auto& array = static_cast<const FileArraySubNode&>(*param.node);
    const unsigned element = elementSize(attribute);
    const uint32_t count = AttributeDetail::clampCount(attribute, array.Size(), "array node");
    store(param.data, count);
    if (attribute.type != AttributeBool) {
        std::memset(param.data + 4, 0, static_cast<std::size_t>(count) * element);
    }
    for (uint32_t i = 0; i < count; ++i) {
        char* data = param.data + 4 + i * element;
        const FileSubNode* child = array[i];
        if (isComposite(attribute.type)) {
            if (expectKind(attribute, *child, FileSubNode::ObjectNode)) {
                readComposite(attribute.type, *child, data);
            }
        } else if (expectKind(attribute, *child, FileSubNode::DataNode)) {
            readScalar(attribute.type, element, static_cast<const FileDataSubNode&>(*child), data);
        }
    }
}

}  // namespace

void BindAttributeSerializers(Attribute& attribute) {
    const unsigned valueSize = attribute.isArray ? elementSize(attribute) : attribute.size;
    if (attribute.type == AttributeAny && valueSize != 1 && valueSize != 2 && valueSize != 4) {
        attribute.serialize = Attribute::WriteDelegate();
        attribute.deserialize = Attribute::ReadDelegate();
        return;
    }
    if (attribute.isArray) {
        attribute.serialize = Attribute::WriteDelegate(&attribute, &serializeArray);
        attribute.deserialize = Attribute::ReadDelegate(&attribute, &deserializeArray);
    } else {
        attribute.serialize = Attribute::WriteDelegate(&attribute, &serializeScalar);
        attribute.deserialize = Attribute::ReadDelegate(&attribute, &deserializeScalar);
    }
}

}  // namespace Talvek
