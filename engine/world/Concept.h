// An editable concept: the text-source side of a baked concept. A name, a type, components
// (each the list of its system's attributes, in table order) and owned child concepts. An
// attribute either holds its own packed value or inherits it from an attribute of another
// concept (its base), so a specialisation of a concept shows every value of its base that it
// does not set itself. Compile lays a tree out as the baked concept block.
// Ownership: a concept owns its children and the attributes it created; an attribute that
// goes while others still inherit from it hands them its value first, so concepts may be
// deinitialised in any order. One thread at a time; nothing here locks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/templates/DelegateEx.h"
#include "engine/world/Attribute.h"
#include "engine/world/DStackAlloc.h"

namespace Talvek {

class ConceptEditor;
struct ConceptData;

class Concept {
public:
    static constexpr uint32_t None = 0xFFFFFFFFu;

    struct Attribute {
        Concept* owner = nullptr;
        Attribute* base = nullptr;              // null: the value is this attribute's own
        std::vector<Attribute*> dependents;     // attributes inheriting from this one
        std::string name;
        AttributeType type = AttributeAny;
        std::vector<char> value;                // the packed value, while base is null
        const Talvek::Attribute* descriptor = nullptr;
    };

    // What the attribute-changed callback is told: which attribute of which concept.
    struct AttribChangedParam {
        Concept* owner = nullptr;
        unsigned typeId = 0;
        unsigned position = 0;
    };
    using AttribChangedDelegate = DelegateEx<AttribChangedParam, void>;

    explicit Concept(ConceptEditor* editor);
    // Not copyable: the concept owns its attribute records and child concepts.
    Concept(const Concept&) = delete;
    Concept& operator=(const Concept&) = delete;

    const std::string& Name() const { return name_; }
    void Name(const std::string& name) { name_ = name; }
    const std::string& Type() const { return type_; }
    void Type(const std::string& type) { type_ = type; }
    ConceptEditor* Editor() const { return editor_; }
    Concept* Parent() const { return parent_; }

    unsigned ComponentCount() const { return static_cast<unsigned>(componentIds_.size()); }
    bool ComponentExists(unsigned typeId) const { return typeId < slots_.size() && slots_[typeId] != None; }
    // The type id at a position, None beyond the end.
    unsigned ComponentId(unsigned position) const {
        return position < componentIds_.size() ? componentIds_[position] : None;
    }
    // Adds an empty component of the type when absent (a type beyond the slots is ignored).
    void AttachComponent(unsigned typeId);
    // Removes the component and frees the attributes this concept made for it.
    void DetachComponent(unsigned typeId);

    unsigned AttributeCount(unsigned typeId) const;
    // The position of the attribute whose resolved name is name; 0 when the component or the
    // name is missing (0 is also the first position).
    unsigned AttributeIndex(unsigned typeId, const std::string& name) const;
    // A new own attribute with a zeroed value of size bytes, appended to the component's
    // list; null when the concept has no component of the type.
    Attribute* CreateAttribute(unsigned typeId, const std::string& name, AttributeType type, unsigned size);
    Attribute* LocalAttribute(unsigned typeId, unsigned position) const;
    // The attribute followed through its bases to the one that holds the value, or null.
    Attribute* ResolveAttribute(unsigned typeId, unsigned position) const;
    // Makes an inheriting attribute hold a copy of the value it inherited; returns it.
    Attribute* SpecializeAttribute(unsigned typeId, unsigned position);
    // Writes the component's packed record (each resolved value in position order) into out,
    // which holds at least the type's attribute-table size.
    void SerializeComponentAttributes(unsigned typeId, char* out) const;

    void AddChild(Concept* child);
    // Removes without deleting; a position beyond the children is ignored.
    void RemoveChild(unsigned position);
    void RemoveChild(Concept* child);
    Concept* ChildByIndex(unsigned position) const {
        return position < children_.size() ? children_[position] : nullptr;
    }
    unsigned ChildCount() const { return static_cast<unsigned>(children_.size()); }

    // A copy of the tree: own values copied, inheriting attributes inherit from the same bases.
    Concept* Clone() const;
    // A tree of the same shape whose every attribute inherits from this tree's attribute at
    // the same place.
    Concept* SpecializeClone();
    // Appends the baked concept block of this tree to the buffer and returns its offset. Every
    // pointer field holds the offset of its target from the block's start; every packed
    // record is padded to a multiple of 4 bytes, so each record of the block is aligned.
    std::size_t Compile(DStackAlloc& buffer) const;
    // Deletes the children, leaves the parent, frees the attributes and empties the concept.
    void Deinit();

    const AttribChangedDelegate& AttribChanged() const { return attribChanged_; }
    void AttribChanged(const AttribChangedDelegate& callback) { attribChanged_ = callback; }

private:
    void compileConcept_(DStackAlloc& buffer, std::size_t base, std::size_t record) const;
    void freeAttributes_(std::vector<Attribute*>& attributes);
    Attribute* copyAttribute_(const Attribute& source, bool inherit);
    static const Attribute* resolve_(const Attribute* attribute);

    ConceptEditor* editor_ = nullptr;
    Concept* parent_ = nullptr;
    std::string name_;
    std::string type_;
    std::vector<uint32_t> slots_;
    std::vector<uint32_t> componentIds_;
    std::vector<std::vector<Attribute*>> attributes_;
    std::vector<Concept*> children_;
    AttribChangedDelegate attribChanged_;
};

}  // namespace Talvek
