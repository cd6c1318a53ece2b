// The packed record of one component type for world tests, written attribute by attribute
// through the type's attribute table.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/world/EntitySystem.h"

namespace Talvek::Test {

// The packed record of one component type, every attribute at its default until set by name.
class ComponentRecord {
public:
    explicit ComponentRecord(unsigned type) : type_(type), table_(EntitySystem::GetAttributeTable(type)) {
        bytes_.resize(table_.Size());
        for (Attribute* attribute : table_.Attributes()) {
            attribute->setDefault(bytes_.data() + attribute->offset);
        }
    }
    // Writes a packed value (a bool as a 32-bit 0 or 1).
    template <class T>
    ComponentRecord& Set(const std::string& name, const T& value) {
        if constexpr (std::is_same_v<T, bool>) {
            return Set<uint32_t>(name, value ? 1u : 0u);
        } else {
            std::memcpy(at_(name, sizeof(T)), &value, sizeof(T));
            return *this;
        }
    }
    // Writes an array: its count, then the elements in their slots.
    template <class T>
    ComponentRecord& SetArray(const std::string& name, const std::vector<T>& values) {
        char* out = at_(name, 4 + values.size() * sizeof(T));
        const uint32_t count = static_cast<uint32_t>(values.size());
        std::memcpy(out, &count, 4);
        for (size_t i = 0; i < values.size(); ++i) {
            std::memcpy(out + 4 + i * sizeof(T), &values[i], sizeof(T));
        }
        return *this;
    }
    unsigned Type() const { return type_; }
    const std::vector<char>& Bytes() const { return bytes_; }

private:
    char* at_(const std::string& name, size_t bytes) {
        Attribute* attribute = table_.Find(name);
        EXPECT_NE(attribute, nullptr) << name;
        EXPECT_LE(bytes, attribute != nullptr ? attribute->size : 0u) << name;
        return bytes_.data() + (attribute != nullptr ? attribute->offset : 0);
    }

    unsigned type_;
    const AttributeTable& table_;
    std::vector<char> bytes_;
};

}  // namespace Talvek::Test
