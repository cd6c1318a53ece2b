#include "engine/world/Attribute.h"

namespace Talvek {

Attribute* AttributeTable::Find(const std::string& name) const {
    const auto* entry = indices_.Find(name);
    return entry != nullptr ? attributes_[entry->value] : nullptr;
}

// The position advances past every attribute, also one whose delegate is empty, so the
// layout of the record never shifts.
void AttributeTable::walk_(const AttributeParam& param, Attribute::RowDelegate Attribute::*accessor) const {
    AttributeParam at = param;
    for (const Attribute* attribute : attributes_) {
        const Attribute::RowDelegate& delegate = attribute->*accessor;
        if (!delegate.Empty()) {
            delegate(at);
        }
        at.data += attribute->size;
    }
}

void AttributeTable::Set(const AttributeParam& param) const { walk_(param, &Attribute::set); }
void AttributeTable::Get(const AttributeParam& param) const { walk_(param, &Attribute::get); }

// A name registered a second time points at the newer record; both stay in the list.
void AttributeTable::Append(Attribute* attribute) {
    attribute->index = static_cast<unsigned>(attributes_.size());
    attribute->offset = size_;
    size_ += attribute->size;
    if (auto* entry = indices_.Find(attribute->name)) {
        entry->value = attribute->index;
    } else {
        indices_.Insert(attribute->name, attribute->index);
    }
    attributes_.push_back(attribute);
}

void AttributeTable::DeleteAttributes() {
    for (Attribute* attribute : attributes_) {
        delete attribute;
    }
    attributes_.clear();
    indices_.Clear();
    size_ = 0;
}

}  // namespace Talvek
