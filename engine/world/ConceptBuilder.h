// The level's source of baked concepts: the concept index ("Data/edb.yml") maps each concept
// type to its baked file, and each file is read on the first request for its type, checked
// against the running attribute tables and fixed up in place. A loaded block lives until
// Deinit; the world only ever copies it.
// Threads: Init runs in the game state's load; Concept runs on the thread that owns the world
// (the update thread) and may read a file there. Nothing here locks.
#pragma once

#include <string>
#include <vector>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/templates/HashTable.h"

namespace Talvek {

class DataLocation;
struct ConceptData;

class ConceptBuilder {
public:
    static constexpr unsigned TABLE_SIZE = 300;
    // Deeper concept trees are refused, so no file can exhaust the stack of a tree walk.
    static constexpr unsigned MAX_DEPTH = 256;

    // One item of a concept index.
    struct IndexItem {
        std::string type;
        std::string file;   // as listed, without extension
    };

    ConceptBuilder();
    // A copy knows the same types and files; it loads its own blocks (none are shared).
    ConceptBuilder(const ConceptBuilder& other);
    ConceptBuilder& operator=(const ConceptBuilder& other);
    // Frees every loaded block.
    ~ConceptBuilder();

    // Reads the index: each item of "Entities" enters its "Type" with the path "File" + ".bin";
    // the first item of a type wins. False (logged) when the index cannot be read or has no
    // "Entities" list; no concept file is read here.
    [[nodiscard]] bool Init(const DataLocation& index);
    // The loaded concept of a type, reading its file on the first request. Null when the type
    // is not listed or its file is missing or fails its checks (logged; a later request tries
    // again).
    ConceptData* Concept(const std::string& type);
    // Frees every loaded block and empties the concept table; the file table stays.
    void Deinit();

    // Reads the "Type" and "File" of every item of a concept index's "Entities" list, in
    // order (a missing key reads as the empty string; an item that is not an object is skipped
    // with a warning). False (logged) when the index cannot be read or has no such list.
    [[nodiscard]] static bool ReadIndex(const DataLocation& index, std::vector<IndexItem>& items);
    // True when the component type has an entity system (a create function) in this program.
    static bool KnownType(unsigned typeId);
    // The path the index gives a type, or the empty string.
    std::string FilePath(const std::string& type) const;

    // Checks a block that starts with its root concept and turns every pointer field of the
    // tree from block offsets into pointers. False (logged with the image's name and the
    // fault) when a record or a target lies outside the image, a count or pointer count is
    // wrong, a component type has no entity system or a packed record's size differs from its
    // type's attribute table, records overlap, or the tree is deeper than MAX_DEPTH.
    [[nodiscard]] static bool FixupConcept(BakedImage& image);

private:
    ConceptData* loadConcept_(const std::string& path);
    static bool fixupConcept_(BakedImage& image, ConceptData* root);

    HashTable<std::string, ConceptData*> concepts_;
    HashTable<std::string, std::string> files_;
    std::vector<BakedImage> blocks_;   // owners of the loaded concepts
};

}  // namespace Talvek
