/*
 * Walks a parsed concept or world source and prints a line for each mistake it finds, leaving the
 * tree unchanged. The walk starts at the root entity, goes through its components and then
 * recurses into its children; the attribute keys of a component are compared with the attribute
 * table of its entity system. Mistakes are counted instead of ending the walk, so one run can
 * report many, and callers go on only when the count is zero. A world source has to be checked
 * before TakeEntityReferences, which replaces the {Entity: Name} objects examined here.
 */
#include "tools/entitybake/SourceCheck.h"

#include <cstdio>
#include <set>

#include "engine/foundation/data/FileSubNode.h"
#include "engine/world/ConceptBuilder.h"
#include "engine/world/ConceptEditor.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/GameFactory.h"
#include "tools/entitybake/EntityReferences.h"

namespace Talvek {
namespace {

// Lives for one CheckConceptSource call: it holds the file name and the editor by reference, so
// both must outlive it, and it gathers the error count over the whole recursion.
class Checker {
public:
    Checker(const std::string& file, const ConceptEditor& editor, bool world)
        : file_(file), editor_(editor), world_(world) {}

    // where: the path of the parent entity; depth 0 for the source's own root.
    void Entity(const FileObjectSubNode& source, const std::string& where, unsigned depth) {
        std::string name;
        source.Data("Name", name, "");
        if (name.empty()) {
            name = "(unnamed)";
        }
        const std::string entity = depth == 0 ? name : where + "/" + name;
        for (const FileSubNode* key : source) {
            const std::string& k = key->NameRef();
            if (k != "Name" && k != "Type" && k != "Components" && k != "Children") {
                error_(entity, "", k, "is not a key of a concept");
            }
        }
        std::string type;
        source.Data("Type", type, "");
        // The root's own type is not looked up in the index. A child without a type passes as an
        // inline concept.
        if (depth > 0 && !type.empty() && editor_.SourcePath(type).empty()) {
            error_(entity, "", "Type", "names concept type \"" + type + "\", which the index does not list");
        }
        list_(source, "Components", entity, [&](const FileObjectSubNode& item) { component_(item, entity); });
        list_(source, "Children", entity, [&](const FileObjectSubNode& item) { Entity(item, entity, depth + 1); });
    }

    unsigned Errors() const { return errors_; }

private:
    // A missing list is no error and calls nothing. An item that is not an object is reported by
    // its 0-based index, and the items after it are still visited.
    template <class F>
    void list_(const FileObjectSubNode& source, const char* key, const std::string& entity, F each) {
        const FileSubNode* node = source[key];
        if (node == nullptr) {
            return;
        }
        if (node->Type() != FileSubNode::ArrayNode) {
            error_(entity, "", key, "must be a list");
            return;
        }
        const auto& array = static_cast<const FileArraySubNode&>(*node);
        for (size_t i = 0; i < array.Size(); ++i) {
            if (const FileObjectSubNode* item = array.Object(i)) {
                each(*item);
            } else {
                error_(entity, "", key, "item " + std::to_string(i) + " is not an object");
            }
        }
    }

    void component_(const FileObjectSubNode& item, const std::string& entity) {
        const std::string system = ConceptEditor::ComponentSystem(item);
        const unsigned id = GameFactory::SystemId(system);
        if (id == 0xFFFFFFFFu || !ConceptBuilder::KnownType(id)) {
            error_(entity, system, ConceptEditor::ComponentSystemKey(item), "is not an entity system the baker knows");
            // Without a known system there is no attribute table to compare with, so the
            // component's other keys are not looked at.
            return;
        }
        const AttributeTable& table = EntitySystem::GetAttributeTable(id);
        for (const FileSubNode* key : item) {
            const std::string& k = key->NameRef();
            if (!ConceptEditor::IsAttributeKey(item, k)) {
                continue;
            }
            const Attribute* attribute = table.Find(k);
            if (attribute == nullptr) {
                error_(entity, system, k, "is not an attribute of the system");
                continue;
            }
            // The array flag is tested before the type: an array of Vector3 must be a list, a lone
            // Vector3 an object, a lone unsigned a single value. Only this outer shape is
            // compared, not the items or members inside.
            const FileSubNode::FileSubNodeType expected = attribute->isArray ? FileSubNode::ArrayNode
                                                          : composite_(attribute->type) ? FileSubNode::ObjectNode
                                                                                        : FileSubNode::DataNode;
            // This has to come before the shape test: a reference is an object where an unsigned
            // attribute expects a single value, so {Entity: Door} would otherwise be refused for
            // its shape.
            if (key->Type() == FileSubNode::ObjectNode && IsEntityReference(static_cast<const FileObjectSubNode&>(*key))) {
                if (!world_) {
                    error_(entity, system, k, "names an entity, which only a world source can");
                } else if (attribute->isArray || !holdsEntityId_(*attribute)) {
                    error_(entity, system, k, "names an entity but does not hold an unsigned id");
                }
                continue;
            }
            if (key->Type() != expected) {
                error_(entity, system, k,
                       expected == FileSubNode::ArrayNode    ? "must be a list"
                       : expected == FileSubNode::ObjectNode ? "must be an object of its members"
                                                             : "must be a single value");
            }
        }
    }

    // An id fits an unsigned attribute and a 4-byte integer one (held entities are written
    // as signed integers, negative for none).
    static bool holdsEntityId_(const Attribute& attribute) {
        return attribute.type == AttributeUnsigned || (attribute.type == AttributeAny && attribute.size == 4);
    }

    static bool composite_(AttributeType type) {
        return type == AttributeColor || type == AttributeVector2 || type == AttributeVector3 ||
               type == AttributeVector4;
    }

    // Errors are counted only here, together with the printing, so Errors() equals the number of
    // lines printed. An empty component leaves that part out of the message, as for mistakes in an
    // entity's own keys.
    void error_(const std::string& entity, const std::string& component, const std::string& key,
                const std::string& problem) {
        ++errors_;
        std::string where = "entity \"" + entity + "\"";
        if (!component.empty()) {
            where += ", component \"" + component + "\"";
        }
        std::fprintf(stderr, "%s: %s: key \"%s\" %s\n", file_.c_str(), where.c_str(), key.c_str(), problem.c_str());
    }

    const std::string& file_;
    const ConceptEditor& editor_;
    bool world_;
    unsigned errors_ = 0;
};

}  // namespace

unsigned CheckConceptSource(const FileObjectSubNode& source, const std::string& file, const ConceptEditor& editor,
                            bool world) {
    Checker checker(file, editor, world);
    checker.Entity(source, "", 0);
    return checker.Errors();
}

}  // namespace Talvek
