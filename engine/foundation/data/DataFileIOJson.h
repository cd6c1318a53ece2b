// JSON documents as data trees, on JsonCpp. The top-level object (or null) is the root, named
// "Root"; objects become objects, arrays arrays (elements named "ArrayNode"), strings, numbers
// and booleans data leaves. Writing turns data leaves back into booleans ("true"/"false" in
// any letter case), numbers (texts that are wholly a number) or strings.
#pragma once

#include "engine/foundation/data/DataFileIO.h"

namespace Talvek {

class DataFileIOJson : public DataFileIO {
public:
    DataFileIOJson() = default;

    // False (logged) for a syntax error, text after the top value, a top-level value that is
    // neither an object nor null, or nesting past MaxDepth.
    [[nodiscard]] bool Read(const DataLocation& location) override;
    using DataFileIO::Write;
    // Writes the document indented by four blanks.
    void Write(const std::string& path) override;
    std::string AsString() override;
};

}  // namespace Talvek
