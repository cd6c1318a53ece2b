// Checks concept and world sources before they are compiled, so that every mistake is an
// error naming the file, the entity, the component and the key, instead of a value quietly
// skipped or left at its default.
#pragma once

#include <string>

namespace Talvek {

class FileObjectSubNode;
class ConceptEditor;

// The number of errors found in the source tree (each printed to standard error). Child
// types must be known to the editor's index. Entity references ({Entity: Name} for an
// unsigned attribute) are allowed in world sources only.
unsigned CheckConceptSource(const FileObjectSubNode& source, const std::string& file, const ConceptEditor& editor,
                            bool world = false);

}  // namespace Talvek
