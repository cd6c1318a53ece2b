// Entity references in a world source: a single-value attribute written {Entity: Name} bakes
// to the id of the world's entity of that name, so sources name entities instead of counting
// their ids. Ids depend on the shape of the entity tree alone, so the world is built once with
// every reference at the no-entity id, the names are looked up in it, and the world is built
// again with the ids. Used by the baker's one thread.
#pragma once

#include <string>
#include <vector>

namespace Talvek {

class FileObjectSubNode;
class World;

struct EntityReference {
    FileObjectSubNode* component = nullptr;   // the component object holding the attribute
    std::string key;                          // the attribute
    std::string name;                         // the entity it names
    std::string entity;                       // the path of the entity holding it, for messages
};

// True when the node is a reference: an object whose only key is a single-value "Entity".
bool IsEntityReference(const FileObjectSubNode& node);

// Finds every reference under the world source's children and replaces each with the
// no-entity id, in source order.
std::vector<EntityReference> TakeEntityReferences(FileObjectSubNode& world);

// Writes the id of each reference's entity in the built world into its attribute; false when
// a name finds no entity (each printed as "file: entity ..., component ...: key ... names ...").
bool ResolveEntityReferences(const std::vector<EntityReference>& references, World& world, const std::string& file);

}  // namespace Talvek
