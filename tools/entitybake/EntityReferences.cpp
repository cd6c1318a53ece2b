/*
 * Turns the {Entity: Name} attributes of a parsed world source into entity ids, in two passes over
 * the same tree. The first pass walks the entities below the root, notes each reference with a
 * pointer to the component object holding it, and puts the no-entity id in its place so that the
 * tree can be built. The second looks the noted names up in a world built from that tree and
 * overwrites the placeholders. The tree must therefore stay alive, with its component objects in
 * place, between the two calls.
 */
#include "tools/entitybake/EntityReferences.h"

#include <cstdio>

#include "engine/foundation/data/FileSubNode.h"
#include "engine/world/ConceptEditor.h"
#include "engine/world/EntityHandle.h"
#include "engine/world/World.h"

namespace Talvek {
namespace {

// Sets the attribute's value in place: the old node goes, a data node of the id takes its key.
void setValue(FileObjectSubNode& component, const std::string& key, unsigned id) {
    // The key must not be the old node's own name string, since that node is deleted before the
    // key is used again; both callers pass the copy kept in an EntityReference.
    FileSubNode* old = component[key];
    component.RemoveChild(old);
    delete old;
    component.AddData(key, id);
}

void take(FileObjectSubNode& entity, const std::string& where, std::vector<EntityReference>& out) {
    std::string name;
    entity.Data("Name", name, "");
    // A root "Level" with a child "House" and its child "Door" gives "Level/House/Door"; with an
    // unnamed root the path starts at "House".
    const std::string path = where.empty() ? name : where + "/" + name;
    if (const FileArraySubNode* components = entity.Array("Components")) {
        for (size_t c = 0; c < components->Size(); ++c) {
            FileObjectSubNode* component = components->Object(c);
            if (component == nullptr) {
                continue;
            }
            std::vector<EntityReference> found;
            for (FileSubNode* key : *component) {
                if (key->Type() == FileSubNode::ObjectNode && IsEntityReference(static_cast<FileObjectSubNode&>(*key))) {
                    found.push_back({component, key->NameRef(),
                                     static_cast<FileObjectSubNode&>(*key).Data("Entity")->AsString(), path});
                }
            }
            // Replaced once the walk over the component's keys is done.
            for (const EntityReference& reference : found) {
                setValue(*component, reference.key, EntityHandle::None);
            }
            out.insert(out.end(), found.begin(), found.end());
        }
    }
    if (const FileArraySubNode* children = entity.Array("Children")) {
        for (size_t c = 0; c < children->Size(); ++c) {
            if (FileObjectSubNode* child = children->Object(c)) {
                take(*child, path, out);
            }
        }
    }
}

}  // namespace

bool IsEntityReference(const FileObjectSubNode& node) {
    // {Entity: Door} is a reference; with a second key beside Entity the count is 2 and the object
    // stays an ordinary value.
    return node.Count() == 1 && node.Data("Entity") != nullptr;
}

std::vector<EntityReference> TakeEntityReferences(FileObjectSubNode& world) {
    std::vector<EntityReference> references;
    std::string name;
    world.Data("Name", name, "");
    if (const FileArraySubNode* children = world.Array("Children")) {
        for (size_t c = 0; c < children->Size(); ++c) {
            if (FileObjectSubNode* child = children->Object(c)) {
                take(*child, name, references);
            }
        }
    }
    return references;
}

bool ResolveEntityReferences(const std::vector<EntityReference>& references, World& world, const std::string& file) {
    bool good = true;
    for (const EntityReference& reference : references) {
        EntityHandle target;
        world.EntityByName(target, reference.name);
        if (!target.Exists()) {
            const std::string system = ConceptEditor::ComponentSystem(*reference.component);
            std::fprintf(stderr, "%s: entity \"%s\", component \"%s\": key \"%s\" names entity \"%s\", which the world "
                                 "does not hold\n",
                         file.c_str(), reference.entity.c_str(), system.c_str(), reference.key.c_str(),
                         reference.name.c_str());
            // The loop goes on after a missing name so that one run prints them all; after a false
            // result the tree can hold a mix of real ids and placeholders.
            good = false;
            continue;
        }
        setValue(*reference.component, reference.key, static_cast<unsigned>(target));
    }
    return good;
}

}  // namespace Talvek
