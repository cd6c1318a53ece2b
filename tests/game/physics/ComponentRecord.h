// One component's packed record for building entities in code (tests and benchmarks): every
// attribute at its default, then changed by name. Naming an attribute the type does not have,
// or passing a value of another size, is a fault of the calling code and aborts with a message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/world/EntitySystem.h"
#include "engine/world/FixedString.h"
#include "tests/engine/world/ConceptFixture.h"

namespace Quillmoor::Testing {

class Record {
public:
    explicit Record(unsigned type) : type_(type) {
        const Talvek::AttributeTable& table = Talvek::EntitySystem::GetAttributeTable(type);
        bytes_.assign(table.Size(), 0);
        for (const Talvek::Attribute* attribute : table.Attributes()) {
            attribute->setDefault(bytes_.data() + attribute->offset);
        }
    }
    // Sets a scalar attribute (a bool is stored as 32 bits, a byte attribute takes a uint8_t).
    template <class T>
    Record& Set(const std::string& name, const T& value) {
        std::memcpy(slot_(name, sizeof(T)), &value, sizeof(T));
        return *this;
    }
    // Sets a string-array attribute: the count, then the entries in their 256-byte slots.
    Record& SetStrings(const std::string& name, const std::vector<std::string>& values) {
        const uint32_t count = static_cast<uint32_t>(values.size());
        char* at = slot_(name, 4 + Talvek::ATTRIBUTE_ARRAY_SLOTS * sizeof(Talvek::FixedString));
        std::memcpy(at, &count, sizeof(count));
        for (uint32_t n = 0; n < count; ++n) {
            const Talvek::FixedString text(values[n]);
            std::memcpy(at + 4 + n * sizeof(text), &text, sizeof(text));
        }
        return *this;
    }
    // Sets an array attribute of plain elements: the count, then the values in their slots.
    template <class T>
    Record& SetArray(const std::string& name, const std::vector<T>& values) {
        const uint32_t count = static_cast<uint32_t>(values.size());
        char* at = slot_(name, 4 + Talvek::ATTRIBUTE_ARRAY_SLOTS * sizeof(T));
        std::memcpy(at, &count, sizeof(count));
        if (count > 0) {
            std::memcpy(at + 4, values.data(), count * sizeof(T));
        }
        return *this;
    }
    unsigned Type() const { return type_; }
    const std::vector<char>& Bytes() const { return bytes_; }

private:
    char* slot_(const std::string& name, std::size_t size) {
        const Talvek::Attribute* attribute = Talvek::EntitySystem::GetAttributeTable(type_).Find(name);
        if (attribute == nullptr || attribute->size != size) {
            std::fprintf(stderr, "component type %u: no attribute \"%s\" of %zu bytes\n", type_, name.c_str(), size);
            std::abort();
        }
        return bytes_.data() + attribute->offset;
    }

    unsigned type_;
    std::vector<char> bytes_;
};

// A concept block of one named entity with the given components.
inline Talvek::Test::ConceptBlock ConceptOf(const std::string& name, const std::vector<Record>& components) {
    Talvek::Test::ConceptDesc desc{name, name, {}, {}};
    for (const Record& record : components) {
        desc.components.push_back({record.Type(), record.Bytes()});
    }
    return Talvek::Test::ConceptBlock(desc);
}

}  // namespace Quillmoor::Testing
