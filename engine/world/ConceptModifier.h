// Edits the attribute values of a concept's top-level components in place, by component type
// and attribute name, before the concept is queued for creation. A short-lived local around
// one concept copy; binds to the concept and owns nothing.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/world/Attribute.h"

namespace Talvek {

struct ConceptData;

class ConceptModifier {
public:
    ConceptModifier() = default;
    explicit ConceptModifier(ConceptData* root) { Init(root); }

    // Binds to the concept (null binds to nothing) and maps each top-level component type to
    // its position; components of child concepts are not reachable.
    void Init(ConceptData* root);

    // The attribute of that component type, or null when the concept has no component of the
    // type or the type has no attribute of that name.
    const Talvek::Attribute* Attribute(unsigned typeId, const std::string& name) const;
    // Copies the attribute's whole packed value (its size in bytes: a 256-byte FixedString, a
    // 32-bit bool, an array's count and all its slots) from value into the component's record.
    // Does nothing when the component or the attribute is missing.
    void SetAttribute(unsigned typeId, const std::string& name, const void* value);
    // Copies the packed value into out; does nothing when missing.
    void GetAttribute(unsigned typeId, const std::string& name, void* out) const;

private:
    bool getAttribute_(unsigned typeId, const std::string& name, char*& data,
                       const Talvek::Attribute*& attribute) const;

    ConceptData* concept_ = nullptr;
    std::map<uint32_t, uint32_t> components_;   // type id -> position in the component array
};

}  // namespace Talvek
