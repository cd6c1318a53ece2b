// Attributes: the named, typed columns of an entity system that data files reach by name.
// Each component type has one AttributeTable listing its attributes in registration order;
// a component's packed record is the values of those attributes laid end to end in that
// order, without padding (values may sit at odd offsets, so every access is a byte copy).
// Tables are filled by static initialisers while a library loads and are read-only after
// that, so any thread may read them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/templates/DelegateEx.h"
#include "engine/foundation/templates/HashTable.h"

namespace Talvek {

class EntitySystem;
class FileSubNode;
class FileObjectSubNode;

// The type codes stored in concept data (6 and 7 are unused).
enum AttributeType : uint32_t {
    AttributeAny = 0,        // any other value type (an unsigned byte in every engine attribute)
    AttributeBool = 1,       // declared bool, stored as an unsigned 32-bit 0 or 1
    AttributeFloat = 2,
    AttributeUnsigned = 3,
    AttributeString = 4,     // FixedString
    AttributeColor = 5,
    AttributeVector2 = 8,
    AttributeVector3 = 9,
    AttributeVector4 = 10,
};

// Element slots of an array attribute's packed value, after its 32-bit count.
constexpr unsigned ATTRIBUTE_ARRAY_SLOTS = 64;

// The argument of the row accessors and the table walks. For setAll and getAll the component
// field carries a row count instead (see ForRows / Rows).
struct AttributeParam {
    EntitySystem* system = nullptr;
    unsigned* component = nullptr;   // the component's stable index pointer
    char* data = nullptr;            // a position in a packed record or buffer

    static AttributeParam ForRows(EntitySystem* system, unsigned rows, char* data) {
        return {system, reinterpret_cast<unsigned*>(static_cast<uintptr_t>(rows)), data};
    }
    unsigned Rows() const { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(component)); }
};

// serialize: adds the packed value at data to parent under the attribute's name.
struct AttributeWriteParam {
    const char* data = nullptr;
    FileObjectSubNode* parent = nullptr;
};

// deserialize: reads the node named after the attribute into the packed value at data.
struct AttributeReadParam {
    char* data = nullptr;
    const FileSubNode* node = nullptr;
};

// One attribute. Allocated by the registration, owned by its table (shared by its copies).
// Every delegate's object is this record; an empty delegate is skipped by its callers.
struct Attribute {
    using RowDelegate = DelegateEx<const AttributeParam&, void>;
    using DefaultDelegate = DelegateEx<char*, void>;
    using WriteDelegate = DelegateEx<const AttributeWriteParam&, void>;
    using ReadDelegate = DelegateEx<const AttributeReadParam&, void>;

    unsigned index = 0;          // position in the table = order of registration
    std::string name;            // key in concept, world and editor data (case-sensitive)
    AttributeType type = AttributeAny;   // for an array, the element's code
    unsigned offset = 0;         // of the packed value inside the packed record
    unsigned size = 0;           // bytes of the packed value
    bool isArray = false;        // packed as a count and ATTRIBUTE_ARRAY_SLOTS element slots

    RowDelegate set;             // the component's row becomes the packed value
    RowDelegate get;             // the packed value becomes the component's row
    DefaultDelegate setDefault;  // writes the column default as a packed value
    RowDelegate setAll;          // the column becomes Rows() rows of consecutive packed values
    RowDelegate getAll;          // writes every row as consecutive packed values
    WriteDelegate serialize;
    ReadDelegate deserialize;
};

// The attributes of one component type, in registration order, with their packed layout.
class AttributeTable {
public:
    static constexpr unsigned ATTRIBUTE_COUNT = 10;   // requested bucket count of the index

    AttributeTable() : indices_(ATTRIBUTE_COUNT) {}

    // Bytes of the packed record: the sum of all attribute sizes.
    unsigned Size() const { return size_; }
    unsigned Count() const { return static_cast<unsigned>(attributes_.size()); }
    const std::vector<Attribute*>& Attributes() const { return attributes_; }
    Attribute* At(unsigned index) const { return attributes_[index]; }
    // The attribute of that exact name (the newest one of a name registered twice), or null.
    Attribute* Find(const std::string& name) const;

    // Fills one component from a whole packed record at param.data.
    void Set(const AttributeParam& param) const;
    // Writes one component into a whole packed record at param.data.
    void Get(const AttributeParam& param) const;

    // Takes the record: sets its index and offset, grows the record size, points the name
    // at it. Used by the registration.
    void Append(Attribute* attribute);
    // Deletes every record of this table (the tables are copies sharing records: only the
    // owner of the records calls this, at exit).
    void DeleteAttributes();

private:
    void walk_(const AttributeParam& param, Attribute::RowDelegate Attribute::*accessor) const;

    unsigned size_ = 0;
    std::vector<Attribute*> attributes_;
    HashTable<std::string, unsigned> indices_;
};

}  // namespace Talvek
