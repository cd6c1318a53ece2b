#include "engine/world/Concept.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/core/Log.h"
#include "engine/world/ConceptData.h"
#include "engine/world/ConceptEditor.h"
#include "engine/world/EntitySystem.h"

namespace Talvek {
namespace {

std::size_t padded(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

void storeOffset(DStackAlloc& buffer, std::size_t field, std::size_t target, std::size_t base) {
    const auto offset = static_cast<uint32_t>(target - base);
    std::memcpy(buffer.Data() + field, &offset, sizeof(offset));
}

void eraseValue(std::vector<Concept::Attribute*>& list, const Concept::Attribute* attribute) {
    list.erase(std::remove(list.begin(), list.end(), attribute), list.end());
}

}  // namespace

Concept::Concept(ConceptEditor* editor)
    : editor_(editor), slots_(editor != nullptr ? editor->TypeCount() : 0, None) {}

void Concept::AttachComponent(unsigned typeId) {
    if (typeId >= slots_.size()) {
        Log::Warning("concept \"%s\": component type %u is beyond the %zu types known", name_.c_str(), typeId,
                     slots_.size());
        return;
    }
    if (slots_[typeId] != None) {
        return;
    }
    slots_[typeId] = static_cast<uint32_t>(componentIds_.size());
    componentIds_.push_back(typeId);
    attributes_.emplace_back();
}

// The records this concept made are freed with the component, so none is left unowned.
void Concept::DetachComponent(unsigned typeId) {
    if (!ComponentExists(typeId)) {
        return;
    }
    const uint32_t position = slots_[typeId];
    freeAttributes_(attributes_[position]);
    attributes_.erase(attributes_.begin() + position);
    componentIds_.erase(componentIds_.begin() + position);
    slots_[typeId] = None;
    for (std::size_t j = position; j < componentIds_.size(); ++j) {
        slots_[componentIds_[j]] = static_cast<uint32_t>(j);
    }
}

unsigned Concept::AttributeCount(unsigned typeId) const {
    return ComponentExists(typeId) ? static_cast<unsigned>(attributes_[slots_[typeId]].size()) : 0;
}

unsigned Concept::AttributeIndex(unsigned typeId, const std::string& name) const {
    for (unsigned i = 0; i < AttributeCount(typeId); ++i) {
        const Attribute* resolved = ResolveAttribute(typeId, i);
        if (resolved != nullptr && resolved->name == name) {
            return i;
        }
    }
    return 0;
}

Concept::Attribute* Concept::CreateAttribute(unsigned typeId, const std::string& name, AttributeType type,
                                             unsigned size) {
    if (!ComponentExists(typeId)) {
        return nullptr;
    }
    auto* attribute = new Attribute;
    attribute->owner = this;
    attribute->name = name;
    attribute->type = type;
    attribute->value.assign(size, 0);
    attributes_[slots_[typeId]].push_back(attribute);
    return attribute;
}

Concept::Attribute* Concept::LocalAttribute(unsigned typeId, unsigned position) const {
    if (!ComponentExists(typeId) || position >= attributes_[slots_[typeId]].size()) {
        return nullptr;
    }
    return attributes_[slots_[typeId]][position];
}

const Concept::Attribute* Concept::resolve_(const Attribute* attribute) {
    while (attribute != nullptr && attribute->base != nullptr) {
        attribute = attribute->base;
    }
    return attribute;
}

Concept::Attribute* Concept::ResolveAttribute(unsigned typeId, unsigned position) const {
    return const_cast<Attribute*>(resolve_(LocalAttribute(typeId, position)));
}

Concept::Attribute* Concept::SpecializeAttribute(unsigned typeId, unsigned position) {
    Attribute* local = LocalAttribute(typeId, position);
    const Attribute* resolved = resolve_(local);
    if (resolved == nullptr) {
        return nullptr;
    }
    if (local != resolved) {
        eraseValue(local->base->dependents, local);
        local->base = nullptr;
        local->name = resolved->name;
        local->type = resolved->type;
        local->descriptor = resolved->descriptor;
        local->value = resolved->value;
    }
    return local;
}

void Concept::SerializeComponentAttributes(unsigned typeId, char* out) const {
    if (!ComponentExists(typeId)) {
        return;
    }
    const unsigned size = EntitySystem::GetAttributeTable(typeId).Size();
    unsigned at = 0;
    for (unsigned i = 0; i < AttributeCount(typeId); ++i) {
        const Attribute* resolved = ResolveAttribute(typeId, i);
        const std::size_t bytes = std::min<std::size_t>(resolved->value.size(), size - at);
        std::memcpy(out + at, resolved->value.data(), bytes);
        at += static_cast<unsigned>(bytes);
    }
}

void Concept::AddChild(Concept* child) {
    if (child == nullptr) {
        return;
    }
    children_.push_back(child);
    child->parent_ = this;
}

void Concept::RemoveChild(unsigned position) {
    if (position < children_.size()) {
        children_.erase(children_.begin() + position);
    }
}

void Concept::RemoveChild(Concept* child) {
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

Concept::Attribute* Concept::copyAttribute_(const Attribute& source, bool inherit) {
    auto* copy = new Attribute;
    copy->owner = this;
    if (inherit) {
        copy->base = const_cast<Attribute*>(&source);
        copy->base->dependents.push_back(copy);
    } else {
        copy->name = source.name;
        copy->type = source.type;
        copy->descriptor = source.descriptor;
        copy->value = source.value;
    }
    return copy;
}

Concept* Concept::Clone() const {
    auto* copy = new Concept(editor_);
    copy->name_ = name_;
    copy->type_ = type_;
    copy->slots_ = slots_;
    copy->componentIds_ = componentIds_;
    for (const auto& component : attributes_) {
        std::vector<Attribute*> copied;
        for (const Attribute* attribute : component) {
            // An inheriting attribute's copy inherits from the same base.
            copied.push_back(attribute->base != nullptr ? copy->copyAttribute_(*attribute->base, true)
                                                        : copy->copyAttribute_(*attribute, false));
        }
        copy->attributes_.push_back(std::move(copied));
    }
    for (const Concept* child : children_) {
        copy->AddChild(child->Clone());
    }
    return copy;
}

Concept* Concept::SpecializeClone() {
    auto* special = new Concept(editor_);
    special->name_ = name_;
    special->type_ = type_;
    special->slots_ = slots_;
    special->componentIds_ = componentIds_;
    for (const auto& component : attributes_) {
        std::vector<Attribute*> inherited;
        for (const Attribute* attribute : component) {
            inherited.push_back(special->copyAttribute_(*attribute, true));
        }
        special->attributes_.push_back(std::move(inherited));
    }
    for (Concept* child : children_) {
        special->AddChild(child->SpecializeClone());
    }
    return special;
}

std::size_t Concept::Compile(DStackAlloc& buffer) const {
    const std::size_t start = buffer.Append(sizeof(ConceptData));
    compileConcept_(buffer, start, start);
    const auto size = static_cast<uint32_t>(buffer.Size());
    std::memcpy(buffer.Data() + start + offsetof(ConceptData, size), &size, sizeof(size));
    return start;
}

// Offsets are taken afresh after every append, since an append may move the buffer.
void Concept::compileConcept_(DStackAlloc& buffer, std::size_t base, std::size_t record) const {
    {
        DStackAlloc::Handle<ConceptData> handle(&buffer, record);
        BakeHelper::CopyString(handle->name, name_, ConceptData::NAME_SIZE);
        BakeHelper::CopyString(handle->type, type_, ConceptData::NAME_SIZE);
        handle->componentCount = ComponentCount();
        handle->childCount = ChildCount();
        handle->pointerCount = 2;
    }
    std::size_t components = 0;
    std::size_t children = 0;
    if (ComponentCount() > 0) {
        components = buffer.Append(ComponentCount() * sizeof(ComponentData));
        storeOffset(buffer, record + offsetof(ConceptData, components), components, base);
    }
    if (ChildCount() > 0) {
        children = buffer.Append(ChildCount() * sizeof(ConceptData));
        storeOffset(buffer, record + offsetof(ConceptData, children), children, base);
    }
    for (unsigned c = 0; c < ComponentCount(); ++c) {
        const unsigned type = componentIds_[c];
        const unsigned size = EntitySystem::GetAttributeTable(type).Size();
        const std::size_t at = components + c * sizeof(ComponentData);
        const std::size_t data = buffer.Append(padded(size));
        {
            DStackAlloc::Handle<ComponentData> component(&buffer, at);
            component->typeId = type;
            component->dataSize = size;
            component->pointerCount = 1;
        }
        storeOffset(buffer, at + offsetof(ComponentData, data), data, base);
        SerializeComponentAttributes(type, buffer.Data() + data);
    }
    for (unsigned c = 0; c < ChildCount(); ++c) {
        children_[c]->compileConcept_(buffer, base, children + c * sizeof(ConceptData));
    }
}

// An attribute that goes hands its inheritors on: to its own base when it inherits too,
// otherwise each inheritor takes a copy of its value.
void Concept::freeAttributes_(std::vector<Attribute*>& attributes) {
    for (Attribute* attribute : attributes) {
        if (attribute->owner != this) {
            continue;   // shared by a plain copy of the concept that made it
        }
        if (attribute->base != nullptr) {
            eraseValue(attribute->base->dependents, attribute);
        }
        for (Attribute* dependent : attribute->dependents) {
            dependent->base = attribute->base;
            if (attribute->base != nullptr) {
                attribute->base->dependents.push_back(dependent);
            } else {
                dependent->name = attribute->name;
                dependent->type = attribute->type;
                dependent->descriptor = attribute->descriptor;
                dependent->value = attribute->value;
            }
        }
        delete attribute;
    }
    attributes.clear();
}

void Concept::Deinit() {
    std::vector<Concept*> children;
    children.swap(children_);
    for (Concept* child : children) {
        child->parent_ = nullptr;
        child->Deinit();
        delete child;
    }
    if (parent_ != nullptr) {
        parent_->RemoveChild(this);
        parent_ = nullptr;
    }
    for (auto& component : attributes_) {
        freeAttributes_(component);
    }
    attributes_.clear();
    componentIds_.clear();
    std::fill(slots_.begin(), slots_.end(), None);
    name_.clear();
    type_.clear();
}

}  // namespace Talvek
