// The world image: a baked memory image of a whole world, read by World::InitFile and written
// by World::Serialize. Loading checks the whole image (layout, counts, the record sizes of the
// running attribute tables, and the consistency of every list, free heap, owner and parent
// link) before the world changes at all; then each system is created once and filled column
// by column, the entity tables are copied whole, and the Awake and Init passes run.
// Records are padded to 4 bytes when written, so every record of an image is aligned.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <type_traits>

#include "engine/foundation/math/AABB.h"
#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/data/BakedPtr.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/core/Log.h"
#include "engine/world/BakedWordGuard.h"
#include "engine/world/ConceptBuilder.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/World.h"

namespace Talvek {
namespace {

// Marks the absence of a system position, a parent or a component slot, and ends the active and
// live lists.
constexpr uint32_t None = World::None;

// Holds one attribute's values for every component index of a system, free indices included. size
// is in bytes, so 10 components with a 12-byte attribute give 120.
struct ImageColumn {
    uint32_t size;
    uint32_t pointerCount;   // 1
    BakedPtr<char> data;
};

// The arrays nodes, owners and each column are indexed by component index, so they cover
// componentCount entries whether active or free. Only freeIndices has its own length, freeCount.
struct ImageSystem {
    uint32_t typeId;
    uint32_t componentCount;
    uint32_t attributeCount;
    uint32_t freeCount;
    uint32_t head;
    uint32_t tail;
    uint32_t pointerCount;   // 4
    BakedPtr<EntitySystem::Node> nodes;
    BakedPtr<uint32_t> freeIndices;
    BakedPtr<uint32_t> owners;
    BakedPtr<ImageColumn> columns;
};

// types and indices run in parallel: entry j says that the entity owns component indices[j] of the
// system with type types[j].
struct ImageComponents {
    uint32_t count;
    uint32_t pointerCount;   // 2
    BakedPtr<uint32_t> types;
    BakedPtr<uint32_t> indices;
};

struct ImageChildren {
    uint32_t count;
    uint32_t pointerCount;   // 1
    BakedPtr<uint32_t> ids;
};

// The tables are indexed by entity id and have entityCount entries, removed ids included; freeIds
// has freeCount entries. A removed id is recognised by a liveNext link to itself, while the last
// live id links to None.
struct ImageEntities {
    uint32_t entityCount;
    uint32_t freeCount;
    uint32_t liveHead;
    uint32_t pointerCount;   // 8
    BakedPtr<uint32_t> freeIds;
    BakedPtr<World::NameRecord> names;
    BakedPtr<World::NameRecord> types;
    BakedPtr<AABB> boxes;
    BakedPtr<ImageComponents> components;
    BakedPtr<uint32_t> parents;
    BakedPtr<ImageChildren> children;
    BakedPtr<uint32_t> liveNext;
};

struct ImageHeader {
    uint32_t systemCount;
    uint32_t pointerCount;   // 2
    BakedPtr<ImageSystem> systems;
    BakedPtr<ImageEntities> entities;
};

// These sizes are the file format. The writer copies whole arrays of nodes, names and boxes and
// the reader maps the records straight onto the image bytes, so a changed member here would make
// existing images unreadable. The sums also pin BakedPtr to 4 bytes: a column is two words and one
// pointer, 12 bytes.
static_assert(sizeof(ImageHeader) == 16 && sizeof(ImageSystem) == 44 && sizeof(ImageColumn) == 12);
static_assert(sizeof(ImageEntities) == 48 && sizeof(ImageComponents) == 16 && sizeof(ImageChildren) == 12);
static_assert(sizeof(EntitySystem::Node) == 12 && sizeof(World::NameRecord) == 128);
static_assert(sizeof(AABB) == 24 && std::is_trivially_copyable_v<AABB>);

// Rounds up to the next multiple of 4: 5 becomes 8 & ~3 = 8, 8 becomes 11 & ~3 = 8, and 0 stays 0.
std::size_t padded(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

}  // namespace

// ---- Reading ----------------------------------------------------------------------------

class WorldImageReader {
public:
    // Keeps references only, so the world and the image must outlive the reader.
    WorldImageReader(World& world, BakedImage& image) : world_(world), image_(image) {}

    // Fixes up and checks the whole image; nothing of the world is touched.
    bool Check() { return fixHeader_() && fixSystems_() && fixEntities_() && unchanged_() && checkSystems_() &&
                          checkEntities_() && checkComponents_(); }
    // May run only after Check has returned true. It follows the placed pointers and uses the
    // stored indices without testing them again, and it has no way to report a failure.
    void Apply();

private:
    // Returns false in every case, so that a check can log its fault and leave in one statement.
    bool fail_(const char* fault) {
        Log::Error("%s: %s", image_.Name().c_str(), fault);
        return false;
    }
    // The arguments go through snprintf, so strings must be passed as C strings and must match the
    // format. A message longer than 255 characters is cut.
    template <class... Args>
    bool failf_(const char* format, Args... args) {
        char text[256];
        std::snprintf(text, sizeof(text), format, args...);
        return fail_(text);
    }
    // Words that later code relies on are read through the guard while pointers are being fixed
    // up, which lets unchanged_ find out whether a fix-up has overwritten one of them.
    uint32_t read_(const uint32_t& word) { return guard_.Read(word); }
    // Fixes a field that points at count values of T; a field of an empty array is not used.
    template <class T>
    bool fix_(BakedPtr<T>& field, uint32_t count, const char* what) {
        // With a count of 0 the field is left as it was stored and must not be dereferenced. Later
        // code keeps to this by bounding its loops and copies with the same count.
        if (count == 0 || BakeHelper::PointerFixup(image_, &field, 1, count)) {
            return true;
        }
        return failf_("%s cannot be placed", what);
    }
    // The stored number has to equal the number of BakedPtr fields that the record declares, for
    // example 4 for a system record.
    bool pointers_(const uint32_t& word, uint32_t expected, const char* what) {
        return image_.CheckCount(read_(word), expected, expected, what);
    }

    bool fixHeader_();
    bool fixSystems_();
    bool fixEntities_();
    // Must run after the three fix passes and before the check passes. Fix-ups write into the
    // image, and the check passes and Apply read counts directly from the records again, so a
    // count altered by an overlapping pointer would lead them past the arrays that were placed.
    bool unchanged_() { return guard_.Unchanged() || fail_("records overlap (a count is also a pointer field)"); }
    bool checkSystems_();
    bool checkEntities_();
    bool checkComponents_();
    // An id beyond the table is not live, so ids from the image can be passed in unchecked. It
    // reads liveNext and therefore works only once fixEntities_ has placed that table.
    bool live_(uint32_t id) const { return id < entityCount_ && entities_->liveNext[id] != id; }

    World& world_;
    BakedImage& image_;
    BakedWordGuard guard_;
    // This pointer and entities_ lead into the image's own memory; they are set by fixHeader_ and
    // are null before it.
    ImageHeader* header_ = nullptr;
    ImageEntities* entities_ = nullptr;
    uint32_t systemCount_ = 0;
    uint32_t entityCount_ = 0;
    std::vector<uint32_t> systemOfType_;      // type id -> position in the file, None if absent
    std::vector<uint32_t> activeCount_;       // per file system: active components
};

// Places the two blocks that the other passes start from. The system count is limited before it is
// used to size the record array.
bool WorldImageReader::fixHeader_() {
    header_ = image_.Record<ImageHeader>(0, 1, "header");
    if (header_ == nullptr || !pointers_(header_->pointerCount, 2, "header pointer count")) {
        return false;
    }
    systemCount_ = read_(header_->systemCount);
    // SystemCount bounds the component type ids here, not the systems already created, since the
    // world is still empty during a load. As each type may have one record, a larger count cannot
    // be valid.
    if (!image_.CheckCount(systemCount_, world_.SystemCount(), "system count")) {
        return false;
    }
    if (!fix_(header_->systems, systemCount_, "the system records")) {
        return false;
    }
    // The entity block is needed even with no entities, because it carries the counts and the list
    // head; hence the fixed count of 1.
    if (!BakeHelper::PointerFixup(image_, &header_->entities, 1, 1u)) {
        return fail_("the entity block cannot be placed");
    }
    entities_ = header_->entities.Get();
    return true;
}

// For each record the counts are read first, then compared with the running program, and then used
// to size the arrays that are placed. The contents of those arrays are left to checkSystems_.
bool WorldImageReader::fixSystems_() {
    systemOfType_.assign(world_.SystemCount(), None);
    for (uint32_t s = 0; s < systemCount_; ++s) {
        ImageSystem& system = header_->systems.Get()[s];
        const uint32_t type = read_(system.typeId);
        const uint32_t count = read_(system.componentCount);
        const uint32_t attributes = read_(system.attributeCount);
        const uint32_t free = read_(system.freeCount);
        // The values of head and tail are not needed yet. Reading them here puts them under the
        // guard, since checkSystems_ and Apply take them directly from the record.
        read_(system.head);
        read_(system.tail);
        if (!pointers_(system.pointerCount, 4, "system pointer count")) {
            return false;
        }
        // This has to come before the type is used, as it indexes systemOfType_ and selects the
        // attribute table below.
        if (type >= world_.SystemCount() || !ConceptBuilder::KnownType(type)) {
            return failf_("system %u has component type %u, which has no entity system", s, type);
        }
        if (systemOfType_[type] != None) {
            return failf_("component type %u has two system records", type);
        }
        systemOfType_[type] = s;
        // Columns carry no names: column j belongs to attribute j of the running table. The order
        // of the table is therefore part of the format, and the count and each size are compared
        // with it.
        const AttributeTable& table = EntitySystem::GetAttributeTable(type);
        if (attributes != table.Count()) {
            return failf_("system of type %u stores %u attributes, its attribute table has %u", type, attributes,
                          table.Count());
        }
        if (free > count) {
            return failf_("system of type %u has %u free indices among %u components", type, free, count);
        }
        if (!fix_(system.nodes, count, "a system's nodes") || !fix_(system.freeIndices, free, "a system's free indices") ||
            !fix_(system.owners, count, "a system's owners") || !fix_(system.columns, attributes, "a system's columns")) {
            return false;
        }
        for (uint32_t j = 0; j < attributes; ++j) {
            ImageColumn& column = system.columns.Get()[j];
            const uint32_t size = read_(column.size);
            if (!pointers_(column.pointerCount, 1, "column pointer count")) {
                return false;
            }
            // Multiplies in 64 bits. With 1073741824 components of a 4-byte attribute a 32-bit
            // product would wrap to 0 and match an empty column.
            const uint64_t expected = uint64_t{count} * table.At(j)->size;
            if (size != expected) {
                return failf_("column \"%s\" of type %u holds %u bytes, %llu expected", table.At(j)->name.c_str(), type,
                              size, static_cast<unsigned long long>(expected));
            }
            if (!fix_(column.data, size, "a column's data")) {
                return false;
            }
        }
    }
    return true;
}

// Places the entity tables first and then the small arrays behind each entity's component and
// children records, since those records can be read only after their table is placed.
bool WorldImageReader::fixEntities_() {
    ImageEntities& block = *entities_;
    entityCount_ = read_(block.entityCount);
    const uint32_t free = read_(block.freeCount);
    read_(block.liveHead);
    if (!pointers_(block.pointerCount, 8, "entity block pointer count")) {
        return false;
    }
    if (free > entityCount_) {
        return failf_("%u free ids among %u entities", free, entityCount_);
    }
    const uint32_t e = entityCount_;
    if (!fix_(block.freeIds, free, "the free ids") || !fix_(block.names, e, "the names") ||
        !fix_(block.types, e, "the types") || !fix_(block.boxes, e, "the bounding boxes") ||
        !fix_(block.components, e, "the component records") || !fix_(block.parents, e, "the parents") ||
        !fix_(block.children, e, "the children records") || !fix_(block.liveNext, e, "the live list")) {
        return false;
    }
    for (uint32_t i = 0; i < e; ++i) {
        ImageComponents& components = block.components.Get()[i];
        ImageChildren& children = block.children.Get()[i];
        const uint32_t k = read_(components.count);
        const uint32_t c = read_(children.count);
        if (!pointers_(components.pointerCount, 2, "component record pointer count") ||
            !pointers_(children.pointerCount, 1, "children record pointer count")) {
            return false;
        }
        // An entity has at most one component per system, and it cannot be its own child, so among
        // 5 entities it has at most 4 children. Limiting both counts here keeps the arrays placed
        // below within sensible sizes.
        if (k > systemCount_ || c >= std::max<uint32_t>(e, 1)) {
            return failf_("entity %u has %u components and %u children", i, k, c);
        }
        if (!fix_(components.types, k, "an entity's component types") ||
            !fix_(components.indices, k, "an entity's component indices") || !fix_(children.ids, c, "an entity's children")) {
            return false;
        }
    }
    return true;
}

// Every index is active or free, never both; the active list runs in ascending order with
// matching back links; the free indices form a min-heap; every active component's owner is a
// live entity.
bool WorldImageReader::checkSystems_() {
    // The counts are now read straight from the records, which is valid because unchanged_ has
    // passed.
    activeCount_.assign(systemCount_, 0);
    for (uint32_t s = 0; s < systemCount_; ++s) {
        const ImageSystem& system = header_->systems.Get()[s];
        const uint32_t count = system.componentCount;
        const EntitySystem::Node* nodes = system.nodes.Get();
        std::vector<uint8_t> state(count, 0);   // 1 active, 2 free
        uint32_t previous = None;
        // The range test comes first, so no node outside the array is read. Because each index
        // must exceed the one before it, a list that loops back fails and the walk ends after at
        // most count steps. The first node must have None as its back link.
        for (uint32_t i = system.head; i != None; i = nodes[i].next) {
            if (i >= count || (previous != None && i <= previous) || nodes[i].index != i || nodes[i].prev != previous) {
                return failf_("system of type %u: the active list is broken at index %u", system.typeId, i);
            }
            state[i] = 1;
            previous = i;
            ++activeCount_[s];
            if (!live_(system.owners.Get()[i])) {
                return failf_("system of type %u: component %u belongs to entity %u, which is not live", system.typeId, i,
                              system.owners.Get()[i]);
            }
        }
        // For an empty list previous is still None, so the tail has to be None as well.
        if (previous != system.tail) {
            return failf_("system of type %u: the active list does not end at its tail", system.typeId);
        }
        const uint32_t* free = system.freeIndices.Get();
        for (uint32_t f = 0; f < system.freeCount; ++f) {
            if (free[f] >= count || state[free[f]] != 0) {
                return failf_("system of type %u: free index %u is out of range, active or listed twice", system.typeId,
                              free[f]);
            }
            state[free[f]] = 2;
        }
        // The loops above keep the two groups apart, so their sum shows whether an index was left
        // out: 3 active and 1 free among 5 components leave 1 unaccounted for.
        if (activeCount_[s] + system.freeCount != count) {
            return failf_("system of type %u: %u components are neither active nor free", system.typeId,
                          count - activeCount_[s] - system.freeCount);
        }
        // With std::greater the smallest index has to be at the front and no parent may exceed its
        // children: {1, 4, 2} passes, {4, 1, 2} does not. Apply copies the array in this order and
        // does not rebuild the heap.
        if (system.freeCount > 0 && !std::is_heap(free, free + system.freeCount, std::greater<uint32_t>())) {
            return failf_("system of type %u: the free indices are not a heap", system.typeId);
        }
    }
    return true;
}

// The live list holds exactly the live ids in ascending order; free ids are removed ids;
// a removed id has no components or children; parents and children agree, without cycles.
bool WorldImageReader::checkEntities_() {
    const ImageEntities& block = *entities_;
    const uint32_t* next = block.liveNext.Get();
    const uint32_t* parents = block.parents.Get();
    // The list is checked by going through the ids, not by following links. Each live id must be
    // the one that the previous live id pointed to. With head 0 and links {2, 1, None}, id 0
    // matches and expects 2, id 1 links to itself and is skipped, and id 2 matches and expects
    // None.
    uint32_t expected = block.liveHead;
    for (uint32_t i = 0; i < entityCount_; ++i) {
        if (next[i] == i) {
            if (block.components.Get()[i].count != 0 || block.children.Get()[i].count != 0) {
                return failf_("removed entity %u still has components or children", i);
            }
            continue;
        }
        if (expected != i || next[i] < i || (next[i] != None && next[i] >= entityCount_)) {
            return failf_("the live list is broken at entity %u", i);
        }
        expected = next[i];
    }
    // Catches a last link or a head that names an id no live entity matched, such as a removed
    // one. With no live entities the head itself must be None.
    if (expected != None) {
        return fail_("the live list does not end");
    }
    // Only used to find an id that occurs twice among the free ids.
    std::vector<uint8_t> seen(entityCount_, 0);
    for (uint32_t f = 0; f < block.freeCount; ++f) {
        const uint32_t id = block.freeIds.Get()[f];
        if (id >= entityCount_ || live_(id) || seen[id] != 0) {
            return failf_("free id %u is out of range, live or listed twice", id);
        }
        seen[id] = 1;
    }
    uint32_t parented = 0;
    uint32_t listed = 0;
    for (uint32_t i = 0; i < entityCount_; ++i) {
        if (!live_(i)) {
            continue;
        }
        if (parents[i] != None) {
            if (!live_(parents[i])) {
                return failf_("entity %u has parent %u, which is not live", i, parents[i]);
            }
            ++parented;
        }
        const ImageChildren& children = block.children.Get()[i];
        for (uint32_t c = 0; c < children.count; ++c) {
            const uint32_t child = children.ids.Get()[c];
            if (!live_(child) || parents[child] != i) {
                return failf_("entity %u lists child %u, whose parent it is not", i, child);
            }
            ++listed;
        }
    }
    if (parented != listed) {
        return fail_("parents and children lists disagree");
    }
    // Walks up from each entity; a walk that meets itself is a cycle.
    std::vector<uint8_t> state(entityCount_, 0);   // 1 on the current walk, 2 done
    // Holds the entities of the current walk, so that they can be marked as done when it ends.
    std::vector<uint32_t> walk;
    for (uint32_t i = 0; i < entityCount_; ++i) {
        walk.clear();
        uint32_t at = i;
        // A walk also stops at an entity finished earlier, so each entity is entered once and the
        // whole pass takes linear time. If 3 has parent 5 and 5 has parent 3, the walk from 3
        // marks both and returns to 3 with state 1, which is the cycle reported below.
        while (at != None && live_(at) && state[at] == 0) {
            state[at] = 1;
            walk.push_back(at);
            at = parents[at];
        }
        if (at != None && live_(at) && state[at] == 1) {
            return failf_("entity %u is its own ancestor", at);
        }
        // Without the change to 2, a later walk that joins this path from another child would be
        // taken for a cycle.
        for (uint32_t id : walk) {
            state[id] = 2;
        }
    }
    return true;
}

// Each live entity's components name systems of the file, once each type, and active
// components that it owns; every active component is named by exactly one entity.
bool WorldImageReader::checkComponents_() {
    std::vector<uint32_t> named(systemCount_, 0);
    // Indexed by component type and shared by all entities, which saves an allocation for each of
    // them.
    std::vector<uint8_t> typeSeen(world_.SystemCount(), 0);
    for (uint32_t i = 0; i < entityCount_; ++i) {
        const ImageComponents& components = entities_->components.Get()[i];
        for (uint32_t j = 0; j < components.count; ++j) {
            const uint32_t type = components.types.Get()[j];
            const uint32_t index = components.indices.Get()[j];
            // The range test must stay first, because the type indexes both tables that follow it.
            if (type >= world_.SystemCount() || systemOfType_[type] == None || typeSeen[type] != 0) {
                return failf_("entity %u: component type %u has no system record or is listed twice", i, type);
            }
            typeSeen[type] = 1;
            const uint32_t s = systemOfType_[type];
            const ImageSystem& system = header_->systems.Get()[s];
            if (index >= system.componentCount || system.owners.Get()[index] != i) {
                return failf_("entity %u: component %u of type %u is not its own", i, index, type);
            }
            ++named[s];
        }
        // Clears just the entries this entity set, so the next one starts with an empty table
        // without a pass over every type.
        for (uint32_t j = 0; j < components.count; ++j) {
            typeSeen[components.types.Get()[j]] = 0;
        }
    }
    for (uint32_t s = 0; s < systemCount_; ++s) {
        // Finds active components that no entity names: with 3 active and 2 named, the image is
        // refused.
        if (named[s] != activeCount_[s]) {
            return failf_("system of type %u: %u active components, %u named by entities",
                          header_->systems.Get()[s].typeId, activeCount_[s], named[s]);
        }
    }
    return true;
}

// The order matters. Systems come first because entity tables need handles from them, then the
// entity tables and names are filled, and the hooks run last so that they meet a complete world.
void WorldImageReader::Apply() {
    World& w = world_;
    for (uint32_t s = 0; s < systemCount_; ++s) {
        const ImageSystem& record = header_->systems.Get()[s];
        EntitySystem* system = w.CreateSystem(record.typeId);
        if (system == nullptr) {
            continue;   // a create function that made nothing: reported by CreateSystem
        }
        const uint32_t count = record.componentCount;
        // Has to precede the copies, which write count entries into the node and owner arrays.
        system->ResizeSystem(count);
        // For an empty system the record's pointers were not placed, so nothing may be copied
        // through them.
        if (count > 0) {
            std::memcpy(system->Nodes().data(), record.nodes.Get(), count * sizeof(EntitySystem::Node));
            std::memcpy(system->Owners().data(), record.owners.Get(), count * sizeof(uint32_t));
        }
        system->FreeIndices().assign(record.freeIndices.Get(), record.freeIndices.Get() + record.freeCount);
        system->ListEnds(record.head, record.tail);
        const AttributeTable& table = EntitySystem::GetAttributeTable(record.typeId);
        for (uint32_t j = 0; j < record.attributeCount && count > 0; ++j) {
            const Attribute* attribute = table.At(j);
            // An attribute without a bulk setter has its column passed over, and its values stay
            // as ResizeSystem left them.
            if (!attribute->setAll.Empty()) {
                // The column covers every index from 0 to count - 1, free ones included, so a row
                // number is the component index.
                attribute->setAll(AttributeParam::ForRows(system, count, record.columns.Get()[j].data.Get()));
            }
        }
    }

    const ImageEntities& block = *entities_;
    const uint32_t e = entityCount_;
    w.freeIds_.assign(block.freeIds.Get(), block.freeIds.Get() + block.freeCount);
    w.liveHead_ = block.liveHead;
    w.names_.assign(block.names.Get(), block.names.Get() + e);
    w.types_.assign(block.types.Get(), block.types.Get() + e);
    // The fill value is there only to size the array; the copy below overwrites each box with the
    // stored bytes.
    w.boxes_.resize(e, AABB(Vector3::Zero, Vector3::Zero));
    if (e > 0) {
        std::memcpy(static_cast<void*>(w.boxes_.data()), block.boxes.Get(), e * sizeof(AABB));
    }
    w.parents_.assign(block.parents.Get(), block.parents.Get() + e);
    w.liveNext_.assign(block.liveNext.Get(), block.liveNext.Get() + e);
    // This table is not in the image and is rebuilt below. For an entity and a type it gives the
    // position in the entity's component arrays, or None if it has no such component.
    w.slotByType_.assign(e, std::vector<uint32_t>(w.SystemCount(), None));
    w.componentTypes_.assign(e, {});
    w.componentHandles_.assign(e, {});
    w.children_.assign(e, {});
    for (uint32_t i = 0; i < e; ++i) {
        const ImageComponents& components = block.components.Get()[i];
        for (uint32_t j = 0; j < components.count; ++j) {
            const uint32_t type = components.types.Get()[j];
            EntitySystem* system = w.SystemByType(type);
            // Happens when CreateSystem made nothing for this type. The component is dropped from
            // all three tables, so they still agree with each other.
            if (system == nullptr) {
                continue;
            }
            // Taken before the push, so it is the position the new entry will have: 0 for the
            // first component, 1 for the second. The type and handle arrays must grow together for
            // this to hold.
            w.slotByType_[i][type] = static_cast<uint32_t>(w.componentTypes_[i].size());
            w.componentTypes_[i].push_back(type);
            w.componentHandles_[i].push_back(system->ComponentHandle(components.indices.Get()[j]));
        }
        const ImageChildren& children = block.children.Get()[i];
        w.children_[i].assign(children.ids.Get(), children.ids.Get() + children.count);
    }
    // Called once, after both the parents and the children have been replaced.
    w.hierarchyChanged_();

    // Removed ids keep their last name in the record but are not entered, so that a name
    // shared with a live entity finds the live one.
    w.nameKeys_.assign(e, std::string());
    for (uint32_t i = 0; i < e; ++i) {
        if (!live_(i)) {
            continue;
        }
        // The length is bounded because a name that fills its record has no terminating zero.
        const std::string name(w.names_[i].data(), strnlen(w.names_[i].data(), World::NAME_SIZE));
        // When live entities share a name the highest id wins: if 2 and 5 have the same name, a
        // lookup finds 5. Both still keep the name in nameKeys_.
        if (auto* entry = w.nameTable_.Find(name)) {
            entry->value = i;
        } else {
            w.nameTable_.Insert(name, i);
        }
        w.nameKeys_[i] = name;
    }

    // Indexed afresh: a hook may create systems.
    for (std::size_t s = 0; s < w.systems_.size(); ++s) {
        w.systems_[s]->AwakeAllComponents();
    }
    // Starts after every system has finished its Awake pass. The size is read again, so systems
    // added by an Awake hook are included.
    for (std::size_t s = 0; s < w.systems_.size(); ++s) {
        w.systems_[s]->InitAllComponents();
    }
}

// A removed id still has its entry in liveNext_, so a world whose entities were all removed does
// not count as empty.
bool World::fresh_() const { return systems_.empty() && liveNext_.empty(); }

// A false result means that the world was not changed, because Check finishes before Apply begins.
// A true result can still leave out a system whose create function made nothing.
bool World::InitFile(const DataLocation& location) {
    if (location.Invalid() || location.Size() == 0) {
        Log::Error("world image %s is missing or empty", location.Identifier().c_str());
        return false;
    }
    if (!fresh_()) {
        Log::Error("%s: a world image loads only into an empty world", location.Identifier().c_str());
        return false;
    }
    // The image lives only during this call; Apply copies the entity tables out of it.
    BakedImage image;
    if (!image.Load(location)) {
        return false;
    }
    WorldImageReader reader(*this, image);
    if (!reader.Check()) {
        return false;
    }
    reader.Apply();
    return true;
}

// ---- Writing ----------------------------------------------------------------------------

class WorldImageWriter {
public:
    explicit WorldImageWriter(World& world) : world_(world) {}

    // Call it once per writer, as it appends to the same buffer. The returned reference is valid
    // as long as the writer exists.
    const std::vector<char>& Build();

private:
    // Appends n zero bytes, padded to 4, and returns their offset.
    uint32_t append_(std::size_t n) {
        // Growing the buffer may move it, so the writer keeps offsets and forms a pointer only
        // after the last append. Since each block is padded, every offset returned is a multiple
        // of 4.
        const std::size_t at = bytes_.size();
        bytes_.resize(at + padded(n), 0);
        return static_cast<uint32_t>(at);
    }
    // The four bytes at this offset must already have been appended.
    void put_(uint32_t at, uint32_t value) { std::memcpy(bytes_.data() + at, &value, sizeof(value)); }
    // Appends the bytes and stores their offset into the field at fieldAt.
    uint32_t array_(uint32_t fieldAt, const void* data, std::size_t bytes) {
        const uint32_t at = append_(bytes);
        // The data pointer of an empty vector may be null, which memcpy does not accept even for 0
        // bytes. The offset is still stored; the reader ignores it for a count of 0.
        if (bytes > 0) {
            std::memcpy(bytes_.data() + at, data, bytes);
        }
        put_(fieldAt, at);
        return at;
    }
    void writeSystem_(uint32_t recordAt, EntitySystem& system);
    void writeEntities_(uint32_t blockAt);

    World& world_;
    std::vector<char> bytes_;
};

// The header must be appended first, because the reader expects it at offset 0. The system records
// follow in one run so that they can be indexed: with 2 systems they start at 16 and the entity
// block at 16 + 2 * 44 = 104.
const std::vector<char>& WorldImageWriter::Build() {
    const auto systems = static_cast<uint32_t>(world_.systems_.size());
    const uint32_t header = append_(sizeof(ImageHeader));
    const uint32_t records = append_(systems * sizeof(ImageSystem));
    const uint32_t block = append_(sizeof(ImageEntities));
    put_(header + offsetof(ImageHeader, systemCount), systems);
    put_(header + offsetof(ImageHeader, pointerCount), 2);
    put_(header + offsetof(ImageHeader, systems), records);
    put_(header + offsetof(ImageHeader, entities), block);
    for (uint32_t s = 0; s < systems; ++s) {
        writeSystem_(records + s * uint32_t{sizeof(ImageSystem)}, *world_.systems_[s]);
    }
    writeEntities_(block);
    return bytes_;
}

// Nodes, owners and columns are written for all indices, free ones too. Component indices thus
// stay the same after loading, and the links and entity records that use them need no translation.
void WorldImageWriter::writeSystem_(uint32_t recordAt, EntitySystem& system) {
    const AttributeTable& table = EntitySystem::GetAttributeTable(system.SystemId());
    const uint32_t count = system.ComponentCount();
    const uint32_t attributes = table.Count();
    const auto free = static_cast<uint32_t>(system.FreeIndices().size());
    put_(recordAt + offsetof(ImageSystem, typeId), system.SystemId());
    put_(recordAt + offsetof(ImageSystem, componentCount), count);
    put_(recordAt + offsetof(ImageSystem, attributeCount), attributes);
    put_(recordAt + offsetof(ImageSystem, freeCount), free);
    put_(recordAt + offsetof(ImageSystem, head), system.Head());
    put_(recordAt + offsetof(ImageSystem, tail), system.Tail());
    put_(recordAt + offsetof(ImageSystem, pointerCount), 4);
    // The column records are reserved as one run; their data offsets are filled in below, once
    // each block of data has been appended.
    const uint32_t columns = append_(attributes * sizeof(ImageColumn));
    put_(recordAt + offsetof(ImageSystem, columns), columns);
    array_(recordAt + offsetof(ImageSystem, freeIndices), system.FreeIndices().data(), free * sizeof(uint32_t));
    array_(recordAt + offsetof(ImageSystem, nodes), system.Nodes().data(), count * sizeof(EntitySystem::Node));
    array_(recordAt + offsetof(ImageSystem, owners), system.Owners().data(), count * sizeof(uint32_t));
    for (uint32_t j = 0; j < attributes; ++j) {
        const Attribute* attribute = table.At(j);
        const uint32_t columnAt = columns + j * uint32_t{sizeof(ImageColumn)};
        const uint32_t size = count * attribute->size;
        put_(columnAt + offsetof(ImageColumn, size), size);
        put_(columnAt + offsetof(ImageColumn, pointerCount), 1);
        const uint32_t data = append_(size);
        put_(columnAt + offsetof(ImageColumn, data), data);
        // The getter writes directly into the buffer, so its address is taken after append_, which
        // may have moved it. Without a getter the column keeps the zeros from append_, and these
        // are what a bulk setter receives on loading.
        if (count > 0 && !attribute->getAll.Empty()) {
            attribute->getAll(AttributeParam::ForRows(&system, count, bytes_.data() + data));
        }
    }
}

// Whole tables are stored by id, removed entities included, so ids are unchanged after loading.
// The component and children records are each reserved as one run, and the arrays they point at
// are appended afterwards.
void WorldImageWriter::writeEntities_(uint32_t blockAt) {
    const World& w = world_;
    const uint32_t e = w.EntityCount();
    const auto free = static_cast<uint32_t>(w.freeIds_.size());
    put_(blockAt + offsetof(ImageEntities, entityCount), e);
    put_(blockAt + offsetof(ImageEntities, freeCount), free);
    put_(blockAt + offsetof(ImageEntities, liveHead), w.liveHead_);
    put_(blockAt + offsetof(ImageEntities, pointerCount), 8);
    array_(blockAt + offsetof(ImageEntities, freeIds), w.freeIds_.data(), free * sizeof(uint32_t));
    array_(blockAt + offsetof(ImageEntities, names), w.names_.data(), e * sizeof(World::NameRecord));
    array_(blockAt + offsetof(ImageEntities, types), w.types_.data(), e * sizeof(World::NameRecord));
    array_(blockAt + offsetof(ImageEntities, boxes), w.boxes_.data(), e * sizeof(AABB));
    const uint32_t components = append_(e * sizeof(ImageComponents));
    put_(blockAt + offsetof(ImageEntities, components), components);
    array_(blockAt + offsetof(ImageEntities, parents), w.parents_.data(), e * sizeof(uint32_t));
    const uint32_t children = append_(e * sizeof(ImageChildren));
    put_(blockAt + offsetof(ImageEntities, children), children);
    array_(blockAt + offsetof(ImageEntities, liveNext), w.liveNext_.data(), e * sizeof(uint32_t));
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i < e; ++i) {
        const uint32_t record = components + i * uint32_t{sizeof(ImageComponents)};
        const auto k = static_cast<uint32_t>(w.componentTypes_[i].size());
        put_(record + offsetof(ImageComponents, count), k);
        put_(record + offsetof(ImageComponents, pointerCount), 2);
        array_(record + offsetof(ImageComponents, types), w.componentTypes_[i].data(), k * sizeof(uint32_t));
        indices.clear();
        // A handle points at the component's current index, so it is read at the time of writing.
        // The order is that of componentTypes_, which keeps types and indices parallel in the
        // file.
        for (const unsigned* handle : w.componentHandles_[i]) {
            indices.push_back(*handle);
        }
        array_(record + offsetof(ImageComponents, indices), indices.data(), k * sizeof(uint32_t));
        const uint32_t childRecord = children + i * uint32_t{sizeof(ImageChildren)};
        const auto c = static_cast<uint32_t>(w.children_[i].size());
        put_(childRecord + offsetof(ImageChildren, count), c);
        put_(childRecord + offsetof(ImageChildren, pointerCount), 1);
        array_(childRecord + offsetof(ImageChildren, ids), w.children_[i].data(), c * sizeof(uint32_t));
    }
}

// The image is built in memory before anything is written, as offsets are filled into earlier
// records while later ones are appended.
bool World::Serialize(std::ostream& out) {
    WorldImageWriter writer(*this);
    const std::vector<char>& bytes = writer.Build();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

bool World::Serialize(const std::string& path) {
    // Binary mode prevents newline translation, which on Windows would insert bytes and shift
    // every stored offset. Opening also empties an existing file, so its old contents are gone
    // even if writing then fails.
    std::ofstream out(path, std::ios::out | std::ios::binary);
    if (!out.is_open()) {
        Log::Error("world image %s cannot be opened for writing", path.c_str());
        return false;
    }
    if (!Serialize(out)) {
        Log::Error("world image %s could not be written whole", path.c_str());
        return false;
    }
    return true;
}

}  // namespace Talvek
