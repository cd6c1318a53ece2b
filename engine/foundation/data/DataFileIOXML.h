// XML documents as data trees, on TinyXML. The document element is the root object, named
// after it. An element with the attribute type="array" is an array, one with any other "type"
// or whose first child is not text an object, any other element a data leaf holding its text;
// every node is named after its element. No XML declaration is written.
#pragma once

#include "engine/foundation/data/DataFileIO.h"

namespace Talvek {

class DataFileIOXML : public DataFileIO {
public:
    DataFileIOXML() = default;

    // False (logged) for a syntax error, a document without an element, or elements nested
    // past MaxDepth.
    [[nodiscard]] bool Read(const DataLocation& location) override;
    using DataFileIO::Write;
    void Write(const std::string& path) override;
    // The document printed with two-blank indentation and "\n" line breaks.
    std::string AsString() override;
};

}  // namespace Talvek
