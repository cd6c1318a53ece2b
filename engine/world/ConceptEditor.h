// Loads concepts from their YAML sources into editable Concept trees. The editor's index has
// the form of the concept index ("Entities", items of "Type" and "File"); the source of a type
// is the path prefix, its "File" and ".yml". A source holds "Name", "Components" (items of a
// system name "Component" and one key per attribute it sets; the older items name the system
// under "Type", which then cannot be an attribute) and "Children" (inline concepts, or
// specialisations of another type with overrides). Loaded types are cached and owned here.
// One thread at a time; nothing here locks.
#pragma once

#include <string>
#include <vector>

#include "engine/foundation/templates/HashTable.h"

namespace Talvek {

class Concept;
class DataLocation;
class FileObjectSubNode;

class ConceptEditor {
public:
    static constexpr unsigned TABLE_SIZE = 100;

    // typeCount sizes every concept's component slots (the number of component-type ids).
    explicit ConceptEditor(unsigned typeCount);
    // A copy knows the same types and sources and loads its own concepts (none are shared).
    ConceptEditor(const ConceptEditor& other);
    ConceptEditor& operator=(const ConceptEditor& other);
    ~ConceptEditor();

    unsigned TypeCount() const { return typeCount_; }

    // Reads the index; a type listed twice takes its last "File". False when the index cannot
    // be read or has no "Entities" list (logged).
    [[nodiscard]] bool Init(const DataLocation& index, const std::string& prefix);
    // Reads the index again and enters only types not yet known; known types keep their paths.
    [[nodiscard]] bool RefreshConceptEditor(const DataLocation& index, const std::string& prefix);
    // The concept of a type, reading its source on the first request; null when the type is not
    // listed or its source cannot be read.
    Concept* ConceptByType(const std::string& type);
    // A new concept read from one source (its type from the source's "Type"), owned by the
    // caller and not cached; null when the source cannot be read.
    Concept* ConceptFromFile(const DataLocation& source);
    // The same from a source tree already read (identifier names it in messages).
    Concept* ConceptFromSource(const FileObjectSubNode* root, const std::string& identifier);
    // Forgets a loaded type (deinitialised and deleted), so that the next request reads it again.
    void ReloadConcept(const std::string& type);
    // Deinitialises and deletes every loaded concept and empties both tables.
    void Deinit();

    // The entity system a component item names: its "Component", else (the older form) its "Type".
    static std::string ComponentSystem(const FileObjectSubNode& item);
    // The key under which a component item names its system ("Component" or "Type").
    static const char* ComponentSystemKey(const FileObjectSubNode& item);
    // Whether a key of a component item holds an attribute value rather than the system's name.
    static bool IsAttributeKey(const FileObjectSubNode& item, const std::string& key);

    // The source path the index gives a type, or the empty string.
    std::string SourcePath(const std::string& type) const;

private:
    bool readIndex_(const DataLocation& index, const std::string& prefix, bool replace);
    Concept* createConcept_(const FileObjectSubNode* source, const std::string& type);
    void specializeConcept_(const FileObjectSubNode* source, Concept* target);
    Concept* specialization_(const std::string& type, const std::string& within);
    void readComponents_(const FileObjectSubNode* source, Concept* target);
    void deleteConcepts_();

    struct Reading {
        std::string type;
        std::string path;
    };
    const char* sourceName_() const { return loading_.empty() ? "concept source" : loading_.back().path.c_str(); }

    unsigned typeCount_;
    HashTable<std::string, Concept*> concepts_;
    HashTable<std::string, std::string> files_;
    std::vector<Reading> loading_;   // the sources being read, innermost last
};

}  // namespace Talvek
