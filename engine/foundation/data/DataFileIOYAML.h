// YAML documents as data trees, on libyaml. A document is a mapping whose first key names
// the root and whose value (a mapping) holds the root's members; mappings become objects,
// sequences arrays (elements named "ArrayItem"), scalars data leaves. Anchors, tags and
// scalar styles are not kept. Writing gives a one-key document with members in name order.
#pragma once

#include "engine/foundation/data/DataFileIO.h"

namespace Talvek {

class DataFileIOYAML : public DataFileIO {
public:
    DataFileIOYAML() = default;

    // False (logged) for a syntax error, a document whose top level is not a mapping, a top
    // key whose value is not a mapping, a key that is not a scalar or nesting past MaxDepth.
    [[nodiscard]] bool Read(const DataLocation& location) override;
    using DataFileIO::Write;
    void Write(const std::string& path) override;
    std::string AsString() override;
};

}  // namespace Talvek
