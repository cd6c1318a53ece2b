// The tuning values of behaviour-tree actions, as text. Each action class X keeps one list of
// named properties, shared by all its nodes, in the order X declares them; a property is a
// setter that parses text into a member of the node and a getter that formats it back.
// Value kinds and their text forms:
//   float     a stream's default formatting (six significant digits); unreadable text is 0
//   unsigned  decimal; unreadable text is 0
//   bool      "1" or "0"; true only for text whose integer prefix is 1 ("1", "01", "1.5")
//   character the first non-blank character's code; empty text is 0
//   text      unchanged
//   name      the text, plus the code a name table gives it (a missing name joins it as 0)
// A list is built on first use by X::DeclareProperties and freed at exit by the
// PropertyListRegistry. Lists are read on the update thread only once built.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/templates/HashTable.h"

namespace Quillmoor {

class ActionNodeBase;

// One named property of an action class.
struct Property {
    std::string name;
    void (*setter)(ActionNodeBase& node, const std::string& text);
    std::string (*getter)(const ActionNodeBase& node);
};
using PropertyList = std::vector<Property>;

// A name table of name properties: name to code.
using NameTable = Talvek::HashTable<std::string, int32_t>;

// The value of a name property: the text as given and the code its table gave it.
struct PropertyName {
    std::string text;
    int32_t code = 0;
};

// The text forms of the value kinds.
namespace PropertyText {
void Read(const std::string& text, float& value);
void Read(const std::string& text, unsigned& value);
void Read(const std::string& text, bool& value);
void Read(const std::string& text, uint8_t& value);
void Read(const std::string& text, std::string& value);
std::string Write(float value);
std::string Write(unsigned value);
std::string Write(bool value);
std::string Write(uint8_t value);
std::string Write(const std::string& value);
// The table's code of the name, adding the name with code 0 when the table lacks it.
int32_t Lookup(NameTable& table, const std::string& name);
}  // namespace PropertyText

// Owns every class's property list and frees them all at exit.
class PropertyListRegistry {
public:
    // Takes the list and returns it.
    static PropertyList* Record(PropertyList* list);
    // The number of lists built so far.
    static std::size_t Count();

private:
    static std::vector<std::unique_ptr<PropertyList>>& lists_();
};

template <class X>
class PropertySerializable {
public:
    // X's list, declared on first use.
    static const PropertyList& Properties() {
        static const bool declared = (X::DeclareProperties(), true);
        (void)declared;
        return list_();
    }

    // Appends a property with its own text functions.
    static void AddProperty(const std::string& name, void (*setter)(ActionNodeBase&, const std::string&),
                            std::string (*getter)(const ActionNodeBase&)) {
        list_().push_back(Property{name, setter, getter});
    }
    // Appends a property bound to a member of X (float, unsigned, bool, uint8_t or text).
    template <auto Member>
    static void AddProperty(const std::string& name) {
        AddProperty(
            name, [](ActionNodeBase& node, const std::string& text) { PropertyText::Read(text, self_(node).*Member); },
            [](const ActionNodeBase& node) { return PropertyText::Write(self_(node).*Member); });
    }
    // Appends a name property bound to a PropertyName member of X and the table Table gives.
    template <auto Member, NameTable& (*Table)()>
    static void AddNameProperty(const std::string& name) {
        AddProperty(
            name,
            [](ActionNodeBase& node, const std::string& text) {
                PropertyName& value = self_(node).*Member;
                value.text = text;
                value.code = PropertyText::Lookup(Table(), text);
            },
            [](const ActionNodeBase& node) { return (self_(node).*Member).text; });
    }

private:
    static PropertyList& list_() {
        static PropertyList* list = PropertyListRegistry::Record(new PropertyList);
        return *list;
    }
    static X& self_(ActionNodeBase& node) { return static_cast<X&>(node); }
    static const X& self_(const ActionNodeBase& node) { return static_cast<const X&>(node); }
};

}  // namespace Quillmoor
