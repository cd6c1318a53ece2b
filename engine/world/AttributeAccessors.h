// The accessors that attribute registration binds into an Attribute's delegates, one set per
// system class, column member and value type, so that no type decision is left for run time:
// a scalar moves as one fixed-size byte copy, a whole scalar column as one copy.
// Array values are packed as a 32-bit count and ATTRIBUTE_ARRAY_SLOTS element slots; a row
// longer than the slots, or a packed count above them, is cut to the slots (with a warning),
// so no accessor ever reads or writes past a packed value.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "engine/foundation/core/Log.h"
#include "engine/world/Attribute.h"

namespace Talvek {

// What a declared value type becomes in columns and packed records.
template <class Value>
struct AttributeValueTraits {
    static constexpr bool isArray = false;
    using Element = Value;                                                  // declared element
    using Stored = std::conditional_t<std::is_same_v<Value, bool>, uint32_t, Value>;
    static constexpr unsigned packedSize = sizeof(Stored);
};

template <class Value>
struct AttributeValueTraits<std::vector<Value>> {
    static constexpr bool isArray = true;
    using Element = Value;
    using StoredElement = typename AttributeValueTraits<Value>::Stored;
    using Stored = std::vector<StoredElement>;
    static constexpr unsigned packedSize = 4 + ATTRIBUTE_ARRAY_SLOTS * sizeof(StoredElement);
};

namespace AttributeDetail {

// Cuts an array count to the packed slots, naming the attribute when it has to.
inline uint32_t clampCount(const Attribute& attribute, std::size_t count, const char* what) {
    if (count <= ATTRIBUTE_ARRAY_SLOTS) {
        return static_cast<uint32_t>(count);
    }
    Log::Warning("attribute \"%s\": %s of %zu elements cut to %u", attribute.name.c_str(), what,
                 count, ATTRIBUTE_ARRAY_SLOTS);
    return ATTRIBUTE_ARRAY_SLOTS;
}

}  // namespace AttributeDetail

template <class System, class Stored, std::vector<Stored> System::*Column, auto Default>
struct ScalarAttributeAccessors {
    static_assert(std::is_trivially_copyable_v<Stored>, "packed values are moved as raw bytes");
    static constexpr unsigned SIZE = sizeof(Stored);

    static std::vector<Stored>& column(const AttributeParam& param) {
        return static_cast<System*>(param.system)->*Column;
    }

    static void set(void*, const AttributeParam& param) {
        std::memcpy(&column(param)[*param.component], param.data, SIZE);
    }
    static void get(void*, const AttributeParam& param) {
        std::memcpy(param.data, &column(param)[*param.component], SIZE);
    }
    static void setDefault(void*, char* destination) {
        const Stored value = static_cast<Stored>(*Default);
        std::memcpy(destination, &value, SIZE);
    }
    static void setAll(void*, const AttributeParam& param) {
        std::vector<Stored>& rows = column(param);
        rows.resize(param.Rows());
        if (!rows.empty()) {
            std::memcpy(rows.data(), param.data, rows.size() * SIZE);
        }
    }
    static void getAll(void*, const AttributeParam& param) {
        const std::vector<Stored>& rows = column(param);
        if (!rows.empty()) {
            std::memcpy(param.data, rows.data(), rows.size() * SIZE);
        }
    }
};

template <class System, class Element, std::vector<std::vector<Element>> System::*Column>
struct ArrayAttributeAccessors {
    static_assert(std::is_trivially_copyable_v<Element>, "packed values are moved as raw bytes");
    static constexpr unsigned ELEMENT = sizeof(Element);
    static constexpr unsigned SIZE = 4 + ATTRIBUTE_ARRAY_SLOTS * ELEMENT;

    static std::vector<std::vector<Element>>& column(const AttributeParam& param) {
        return static_cast<System*>(param.system)->*Column;
    }

    static void unpack(const Attribute& attribute, std::vector<Element>& row, const char* packed) {
        uint32_t count;
        std::memcpy(&count, packed, 4);
        count = AttributeDetail::clampCount(attribute, count, "packed count");
        row.resize(count);
        if (count > 0) {
            std::memcpy(row.data(), packed + 4, count * ELEMENT);
        }
    }
    static void pack(const Attribute& attribute, const std::vector<Element>& row, char* packed) {
        const uint32_t count = AttributeDetail::clampCount(attribute, row.size(), "row");
        std::memcpy(packed, &count, 4);
        if (count > 0) {
            std::memcpy(packed + 4, row.data(), count * ELEMENT);
        }
    }

    static void set(void* attribute, const AttributeParam& param) {
        unpack(*static_cast<Attribute*>(attribute), column(param)[*param.component], param.data);
    }
    static void get(void* attribute, const AttributeParam& param) {
        pack(*static_cast<Attribute*>(attribute), column(param)[*param.component], param.data);
    }
    // The empty list: the count 0; the slots are left as they are.
    static void setDefault(void*, char* destination) {
        const uint32_t count = 0;
        std::memcpy(destination, &count, 4);
    }
    static void setAll(void* attribute, const AttributeParam& param) {
        std::vector<std::vector<Element>>& rows = column(param);
        rows.resize(param.Rows());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            unpack(*static_cast<Attribute*>(attribute), rows[r], param.data + r * SIZE);
        }
    }
    static void getAll(void* attribute, const AttributeParam& param) {
        const std::vector<std::vector<Element>>& rows = column(param);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            pack(*static_cast<Attribute*>(attribute), rows[r], param.data + r * SIZE);
        }
    }
};

// Binds the five row accessors of one accessor set to the attribute record.
template <class Accessors>
void BindAttributeAccessors(Attribute& attribute) {
    attribute.set = Attribute::RowDelegate(&attribute, &Accessors::set);
    attribute.get = Attribute::RowDelegate(&attribute, &Accessors::get);
    attribute.setDefault = Attribute::DefaultDelegate(&attribute, &Accessors::setDefault);
    attribute.setAll = Attribute::RowDelegate(&attribute, &Accessors::setAll);
    attribute.getAll = Attribute::RowDelegate(&attribute, &Accessors::getAll);
}

// Binds serialize and deserialize by the attribute's type code, array flag and size
// (the data-tree forms). A code-0 value of a size other than 1, 2 or 4 has no data-tree
// form: its pair stays empty.
void BindAttributeSerializers(Attribute& attribute);

}  // namespace Talvek
