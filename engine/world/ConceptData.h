// An entity prototype as the world consumes it: name, type, components (a component-type id
// and a packed attribute record each) and child prototypes. The same 280- and 16-byte layout
// serves baked concept files and in-memory copies; pointer fields are self-relative BakedPtr
// fields, so a block is valid wherever it is copied whole.
#pragma once

#include <cstdint>

#include "engine/foundation/data/BakedPtr.h"

namespace Talvek {

struct ComponentData {
    uint32_t typeId;                // component-type id
    uint32_t dataSize;              // bytes of the packed record (the type's table size)
    uint32_t pointerCount;          // 1
    BakedPtr<char> data;            // the packed attribute record

    char* Data() const { return data.Get(); }
};

struct ConceptData {
    static constexpr unsigned NAME_SIZE = 128;

    char name[NAME_SIZE];           // the entity's name, NUL-terminated, at most 127 characters
    char type[NAME_SIZE];           // the concept type name
    uint32_t size;                  // bytes of the whole block (written by the compiler)
    uint32_t componentCount;
    uint32_t childCount;
    uint32_t pointerCount;          // 2
    BakedPtr<ComponentData> components;
    BakedPtr<ConceptData> children;

    ComponentData& Component(unsigned i) const { return components.Get()[i]; }
    ConceptData& Child(unsigned i) const { return children.Get()[i]; }
};

static_assert(sizeof(ComponentData) == 16);
static_assert(sizeof(ConceptData) == 280);

}  // namespace Talvek
