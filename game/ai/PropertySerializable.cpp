#include "game/ai/PropertySerializable.h"

#include <cctype>
#include <sstream>

namespace Quillmoor::PropertyText {

void Read(const std::string& text, float& value) {
    value = 0;
    std::istringstream stream(text);
    stream >> value;
}

void Read(const std::string& text, unsigned& value) {
    value = 0;
    std::istringstream stream(text);
    stream >> value;
}

// By hand: a stream's bool extraction differs between libraries for text like "1.5". True
// only when the integer prefix (after blanks and an optional sign) is exactly 1.
void Read(const std::string& text, bool& value) {
    value = false;
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned number = 0;
    bool digits = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        digits = true;
        if (number < 10) {   // anything past two digits other than leading zeros is not 1
            number = number * 10 + unsigned(text[i] - '0');
        }
    }
    value = digits && !negative && number == 1;
}

void Read(const std::string& text, uint8_t& value) {
    value = 0;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            value = static_cast<uint8_t>(c);
            return;
        }
    }
}

void Read(const std::string& text, std::string& value) { value = text; }

std::string Write(float value) {
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

std::string Write(unsigned value) { return std::to_string(value); }
std::string Write(bool value) { return value ? "1" : "0"; }
std::string Write(uint8_t value) { return std::string(1, static_cast<char>(value)); }
std::string Write(const std::string& value) { return value; }

int32_t Lookup(NameTable& table, const std::string& name) {
    if (const NameTable::Entry* entry = table.Find(name)) {
        return entry->value;
    }
    table.Insert(name, 0);
    return 0;
}

}  // namespace Quillmoor::PropertyText

namespace Quillmoor {

std::vector<std::unique_ptr<PropertyList>>& PropertyListRegistry::lists_() {
    static std::vector<std::unique_ptr<PropertyList>> lists;
    return lists;
}

PropertyList* PropertyListRegistry::Record(PropertyList* list) {
    lists_().emplace_back(list);
    return list;
}

std::size_t PropertyListRegistry::Count() { return lists_().size(); }

}  // namespace Quillmoor
