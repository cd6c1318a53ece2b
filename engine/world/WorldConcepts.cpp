// The world's per-frame prototypes (concept copies in the frame allocator), the component
// changes of live entities carried out at the handshake, and worlds built from edited
// concept trees.
#include <algorithm>
#include <cstring>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/world/Concept.h"
#include "engine/world/ConceptBuilder.h"
#include "engine/world/ConceptData.h"
#include "engine/world/DStackAlloc.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"

namespace Talvek {

// Lives as a plain block in the frame allocator from the call to AddComponents until the
// handshake. It borrows the caller's records instead of copying them, and carries the world
// because the deferred call hands its static function nothing but this block.
struct World::AddRequest {
    World* world;
    uint32_t entityId;
    uint32_t count;
    ComponentData* records;
};

struct World::RemoveRequest {
    World* world;
    uint32_t entityId;
    uint32_t typeId;
};

// ---- Per-frame prototypes ---------------------------------------------------------------

void* World::frameAllocate_(std::size_t bytes) {
    // The size is compared while still a size_t, before the cast to uint32_t below. Without that
    // order a request of 2^32 + 16 bytes would be narrowed to 16 and pass as a small one.
    if (factory_ == nullptr || factory_->SyncPoint() == nullptr || bytes > SyncPoint::FRAME_ALLOCATOR_SIZE) {
        return nullptr;
    }
    return factory_->SyncPoint()->FrameAllocator().Allocate(static_cast<uint32_t>(bytes));
}

ConceptData* World::CreateConcept() { return static_cast<ConceptData*>(frameAllocate_(sizeof(ConceptData))); }

ComponentData* World::CreateComponentData(unsigned n) {
    // Widening n before multiplying keeps the product from wrapping in 32-bit arithmetic where
    // size_t is 64 bits, so an oversized count reaches the limit test with its real size.
    return static_cast<ComponentData*>(frameAllocate_(std::size_t{n} * sizeof(ComponentData)));
}

char* World::ComponentBuffer(unsigned n) {
    auto* bytes = static_cast<char*>(frameAllocate_(n));
    if (bytes != nullptr) {
        std::memset(bytes, 0, n);
    }
    return bytes;
}

ConceptData* World::DuplicateConcept(const ConceptData* source) {
    if (source == nullptr) {
        return nullptr;
    }
    ConceptData* copy = CreateConcept();
    // A failure part way down abandons the whole copy. The blocks already taken are not handed
    // back here; they stay used in the frame allocator.
    if (copy == nullptr || !duplicateConcept_(copy, source, 0)) {
        Log::Error("world: no room in the frame allocator to copy concept \"%.127s\"", source->name);
        return nullptr;
    }
    return copy;
}

// Every part of the copy comes from the frame allocator, whose blocks all lie in one buffer,
// so the self-relative pointer fields reach them. A tree deeper than the loader accepts is
// not copied.
bool World::duplicateConcept_(ConceptData* copy, const ConceptData* source, unsigned depth) {
    // The root is depth 0, so a node at exactly MAX_DEPTH is still copied and only its children
    // are refused.
    if (depth > ConceptBuilder::MAX_DEPTH) {
        return false;
    }
    // The byte copy also brings over the self-relative pointer fields, whose offsets were measured
    // from the source's address and mean nothing at the new one. Each is therefore Set again below
    // when its count is above zero; with a zero count the stale field stays, so the count must be
    // tested before following it.
    std::memcpy(static_cast<void*>(copy), source, sizeof(ConceptData));
    if (source->componentCount > 0) {
        ComponentData* components = CreateComponentData(source->componentCount);
        if (components == nullptr) {
            return false;
        }
        copy->components.Set(components);
        for (unsigned c = 0; c < source->componentCount; ++c) {
            const ComponentData& from = source->Component(c);
            std::memcpy(static_cast<void*>(&components[c]), &from, sizeof(ComponentData));
            char* data = ComponentBuffer(from.dataSize);
            if (data == nullptr) {
                return false;
            }
            if (from.dataSize > 0) {
                std::memcpy(data, from.Data(), from.dataSize);
            }
            // Replaces the offset copied with the record, so that edits to the copy's values do
            // not land in the source.
            components[c].data.Set(data);
        }
    }
    if (source->childCount > 0) {
        // All children of a node share one contiguous array, taken before any of them is filled
        // in. The recursion then places each child's own components and children in later blocks.
        auto* children = static_cast<ConceptData*>(frameAllocate_(std::size_t{source->childCount} * sizeof(ConceptData)));
        if (children == nullptr) {
            return false;
        }
        copy->children.Set(children);
        for (unsigned c = 0; c < source->childCount; ++c) {
            if (!duplicateConcept_(&children[c], &source->Child(c), depth + 1)) {
                return false;
            }
        }
    }
    return true;
}

ConceptData* World::CreateConceptInstance(const std::string& typeName) {
    if (builder_ == nullptr) {
        Log::Error("world: concept \"%s\" asked for, but the world has no concept builder", typeName.c_str());
        return nullptr;
    }
    ConceptData* prototype = builder_->Concept(typeName);
    if (prototype == nullptr) {
        Log::Error("world: no concept of type \"%s\"", typeName.c_str());
        return nullptr;
    }
    return DuplicateConcept(prototype);
}

// ---- Component changes ------------------------------------------------------------------

void World::AddComponents(unsigned entityId, ComponentData* records, unsigned count) {
    // No check of the entity is made here, because its state when the deferred call runs is what
    // counts.
    auto* request = static_cast<AddRequest*>(frameAllocate_(sizeof(AddRequest)));
    if (request == nullptr) {
        Log::Error("world: no room in the frame allocator to queue components for entity %u", entityId);
        return;
    }
    *request = AddRequest{this, entityId, count, records};
    // A non-null request proves that factory_ and its SyncPoint exist, since frameAllocate_
    // returns null without them. The delegate keeps the raw address of the request, so the block
    // must outlive the handshake.
    factory_->SyncPoint()->AddDeferredCall(DelegateEx<void*, void>(request, &World::runAddRequest_), nullptr, 0);
}

void World::RemoveComponent(unsigned entityId, unsigned typeId) {
    auto* request = static_cast<RemoveRequest*>(frameAllocate_(sizeof(RemoveRequest)));
    if (request == nullptr) {
        Log::Error("world: no room in the frame allocator to queue a component removal for entity %u", entityId);
        return;
    }
    *request = RemoveRequest{this, entityId, typeId};
    factory_->SyncPoint()->AddDeferredCall(DelegateEx<void*, void>(request, &World::runRemoveRequest_), nullptr, 0);
}

void World::runAddRequest_(void* request, void*) {
    const auto& add = *static_cast<const AddRequest*>(request);
    add.world->addComponents_(add);
}

void World::runRemoveRequest_(void* request, void*) {
    const auto& remove = *static_cast<const RemoveRequest*>(request);
    remove.world->removeComponent_(remove);
}

// An entity removed since the request was made (its id may even be free for reuse) takes
// nothing, so no component is left owned by a dead entity.
void World::addComponents_(const AddRequest& request) {
    const unsigned id = request.entityId;
    if (!IsLive(id) || request.records == nullptr) {
        return;
    }
    // Remembers only what this request really attached, so the hooks below skip components the
    // entity already had.
    std::vector<std::pair<EntitySystem*, unsigned*>> added;
    for (unsigned r = 0; r < request.count; ++r) {
        const ComponentData& record = request.records[r];
        // The range test must come first, as it guards the index into the slot row. Slots are
        // filled as the loop goes, so of two records with the same type in one request the first
        // wins and the second is skipped.
        if (record.typeId >= SystemCount() || slotByType_[id][record.typeId] != None) {
            continue;
        }
        EntitySystem* system = SystemByType(record.typeId);
        if (system == nullptr) {
            system = CreateSystem(record.typeId);
        }
        if (system == nullptr) {
            continue;   // reported by CreateSystem
        }
        const AttributeTable& table = EntitySystem::GetAttributeTable(record.typeId);
        // Checked before the component is created, so a mismatch leaves nothing to undo and the
        // remaining records are still handled.
        if (record.dataSize != table.Size()) {
            Log::Error("world: entity %u: an added component of type %u carries %u bytes of values, its system "
                       "expects %u; not added",
                       id, record.typeId, record.dataSize, table.Size());
            continue;
        }
        unsigned* handle = system->createComponent_(id);
        table.Set(AttributeParam{system, handle, record.Data()});
        // The slot is the position the component is about to take, so it must be read before the
        // push_back calls. With types {3, 7} present, adding 5 stores slot 2 and the lists become
        // {3, 7, 5}.
        slotByType_[id][record.typeId] = static_cast<uint32_t>(componentTypes_[id].size());
        componentHandles_[id].push_back(handle);
        componentTypes_[id].push_back(record.typeId);
        added.emplace_back(system, handle);
    }
    // Raised before the hooks run, so a lookup cached against the old serial is not reused inside
    // them.
    hierarchyChanged_();
    // Two separate passes: by the time the first InitComponent runs, every component added by this
    // request is attached, has its values and has been through AwakeComponent.
    for (const auto& [system, handle] : added) {
        system->AwakeComponent(handle);
    }
    for (const auto& [system, handle] : added) {
        system->InitComponent(handle);
    }
}

void World::removeComponent_(const RemoveRequest& request) {
    const unsigned id = request.entityId;
    if (!IsLive(id) || request.typeId >= SystemCount()) {
        return;
    }
    EntitySystem* system = SystemByType(request.typeId);
    const uint32_t position = slotByType_[id][request.typeId];
    if (system == nullptr || position == None) {
        return;
    }
    unsigned* handle = componentHandles_[id][position];
    // Runs while the slot and both lists still hold the component, so the hook can find it and its
    // siblings through the entity.
    system->DeinitComponent(handle);
    system->DestroyComponent(handle);
    componentHandles_[id].erase(componentHandles_[id].begin() + position);
    componentTypes_[id].erase(componentTypes_[id].begin() + position);
    slotByType_[id][request.typeId] = None;
    // Erasing moved every later component down by one, so their slots are rewritten. Removing 7
    // from {3, 7, 5} leaves {3, 5}: the slot of 5 goes from 2 to 1, while that of 3 stays 0.
    for (std::size_t j = position; j < componentTypes_[id].size(); ++j) {
        slotByType_[id][componentTypes_[id][j]] = static_cast<uint32_t>(j);
    }
    hierarchyChanged_();
}

// ---- Worlds from edited concepts ----------------------------------------------------------

// Each child is compiled into its own block, checked and fixed up as a loaded file is, and
// copied into the world; the block goes once the entity tree exists.
bool World::InitConcept(Concept* level) {
    if (level == nullptr) {
        return false;
    }
    for (unsigned c = 0; c < level->ChildCount(); ++c) {
        const Concept* child = level->ChildByIndex(c);
        DStackAlloc buffer;
        child->Compile(buffer);
        BakedImage image;
        image.Allocate(static_cast<uint32_t>(buffer.Size()), "concept \"" + child->Name() + "\"");
        std::memcpy(image.Data(), buffer.Data(), buffer.Size());
        // Returning here also skips the PrepareAllComponents pass, so the entities of earlier
        // children remain without it.
        if (!ConceptBuilder::FixupConcept(image)) {
            return false;
        }
        // The concept record sits at the start of the image. None as parent makes each child a
        // root; the level concept itself gets no entity.
        addEntity_(None, reinterpret_cast<ConceptData*>(image.Data()));
    }
    // Indexed afresh: a hook may create a system.
    for (std::size_t s = 0; s < systems_.size(); ++s) {
        // Begins only after the last child is added, so a hook may look up entities from any
        // child, whatever their order.
        systems_[s]->PrepareAllComponents();
    }
    return true;
}

}  // namespace Talvek
