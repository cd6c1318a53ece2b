#include "engine/world/ConceptModifier.h"

#include <cstring>

#include "engine/world/ConceptBuilder.h"
#include "engine/world/ConceptData.h"
#include "engine/world/EntitySystem.h"

namespace Talvek {

void ConceptModifier::Init(ConceptData* record) {
    concept_ = record;
    components_.clear();
    if (record == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < record->componentCount; ++i) {
        components_.emplace(record->Component(i).typeId, i);
    }
}

// A record too small for the attribute (a hand-built prototype sized for another table) is
// treated as missing, so no copy runs past it.
bool ConceptModifier::getAttribute_(unsigned typeId, const std::string& name, char*& data,
                                    const Talvek::Attribute*& attribute) const {
    const auto position = components_.find(typeId);
    if (position == components_.end() || !ConceptBuilder::KnownType(typeId)) {
        return false;
    }
    const Talvek::Attribute* found = EntitySystem::GetAttributeTable(typeId).Find(name);
    const ComponentData& component = concept_->Component(position->second);
    if (found == nullptr || found->offset + found->size > component.dataSize) {
        return false;
    }
    attribute = found;
    data = component.Data();
    return true;
}

const Talvek::Attribute* ConceptModifier::Attribute(unsigned typeId, const std::string& name) const {
    char* data = nullptr;
    const Talvek::Attribute* attribute = nullptr;
    return getAttribute_(typeId, name, data, attribute) ? attribute : nullptr;
}

void ConceptModifier::SetAttribute(unsigned typeId, const std::string& name, const void* value) {
    char* data = nullptr;
    const Talvek::Attribute* attribute = nullptr;
    if (getAttribute_(typeId, name, data, attribute)) {
        std::memcpy(data + attribute->offset, value, attribute->size);
    }
}

void ConceptModifier::GetAttribute(unsigned typeId, const std::string& name, void* out) const {
    char* data = nullptr;
    const Talvek::Attribute* attribute = nullptr;
    if (getAttribute_(typeId, name, data, attribute)) {
        std::memcpy(out, data + attribute->offset, attribute->size);
    }
}

}  // namespace Talvek
