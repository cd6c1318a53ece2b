// Every entity of one loaded level: identity (id, name, type), place in the parent-child
// hierarchy, bounding box and components, each component living in one EntitySystem of the
// world. The world creates its systems on demand, runs their per-frame updates in numbered
// phases, keeps the visible-entity list, and applies the structural changes asked for during
// a frame (creations, destructions, reparentings) at the next frame handshake.
// Entity data lives in parallel per-id tables; removed ids keep their rows and are reused
// last-freed first. Threads: during a frame the world belongs to the update thread (Update,
// the queue requests, CreateEntityImmediate); during the handshake to the main thread (the
// queue processor and the component hooks it runs). Nothing here locks.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/foundation/templates/DelegateEx.h"
#include "engine/foundation/templates/HashTable.h"
#include "engine/world/EntityHandle.h"

namespace Talvek {

class AABB;
class Concept;
class ConceptBuilder;
class DataLocation;
class CullStrategy;
class EntitySystem;
class GameFactory;
struct ComponentData;
struct ConceptData;

class World {
public:
    static constexpr uint32_t None = 0xFFFFFFFFu;
    static constexpr unsigned NAME_SIZE = 128;     // bytes of a name or type record
    static constexpr unsigned NAME_BUCKETS = 10000;

    using NameRecord = std::array<char, NAME_SIZE>;
    using UpdateDelegate = DelegateEx<float, void>;

    // Walks the live entities in ascending id order.
    class EntityIterator {
    public:
        EntityIterator(Talvek::World* world, uint32_t id) : world_(world), id_(id) {}
        bool Valid() const { return id_ != None; }
        EntityHandle operator*() const { return EntityHandle(world_, id_); }
        EntityIterator& operator++();

    private:
        Talvek::World* world_;
        uint32_t id_;
    };

    // Walks the visible entities that have a component of one type.
    class VisibleComponentIterator {
    public:
        VisibleComponentIterator(const Talvek::World* world, unsigned typeId);
        bool Valid() const;
        // The component's stable index pointer.
        unsigned* operator*() const;
        EntityHandle Entity() const;
        VisibleComponentIterator& operator++();

    private:
        void seek_();

        const Talvek::World* world_;
        unsigned typeId_;
        std::size_t position_ = 0;
    };

    World(unsigned phaseCount, unsigned typeCount);
    // Not copyable: the world owns its systems, factory-made builder and cull strategy.
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    // The systems must have been deleted by Deinit or DeinitConcept before.
    ~World();

    unsigned PhaseCount() const { return static_cast<unsigned>(phases_.size()); }
    // Per-id rows, removed ids included.
    unsigned EntityCount() const { return static_cast<unsigned>(liveNext_.size()); }
    // Component-type ids this world has slots for (not the number of created systems).
    unsigned SystemCount() const { return static_cast<unsigned>(systemIndexByType_.size()); }
    GameFactory& Factory() const { return *factory_; }
    GameFactory* FactoryPtr() const { return factory_; }
    void Factory(GameFactory* factory) { factory_ = factory; }
    ConceptBuilder* Builder() const { return builder_; }
    void Builder(ConceptBuilder* builder) { builder_ = builder; }

    // Creates the system of a type with its create function, adds it and runs its Init.
    // Null (with a logged error) when the type has no create function or no slot.
    EntitySystem* CreateSystem(unsigned typeId);
    // The world's system of a type, or null when it has not created one.
    EntitySystem* SystemByType(unsigned typeId) const;
    EntitySystem* SystemByName(const std::string& name) const;
    const std::vector<EntitySystem*>& Systems() const { return systems_; }
    // Changes whenever what an entity's component lookup or parent link gives may have
    // changed (entities added or removed, reparented, components or systems made or
    // destroyed, a world image loaded); equal values mean every such lookup still holds.
    uint64_t HierarchySerial() const { return hierarchySerial_; }

    // Queues a creation for the next handshake; the concept must stay valid until then.
    void CreateEntity(ConceptData* prototype, unsigned parentId);
    // Builds the tree at once: add, then the Awake pass, then the Init pass. out names the
    // new root right after the add, before the passes.
    void CreateEntityImmediate(EntityHandle& out, ConceptData* prototype, unsigned parentId);
    // Queues a destruction; an id that is not live when the queue runs is ignored.
    void DestroyEntity(EntityHandle& entity);
    // Queues a new parent; a request naming a removed entity or parent, or one that would
    // make an entity its own ancestor, is ignored when the queue runs.
    void ReparentEntity(EntityHandle& entity, EntityHandle& newParent);
    void UnparentEntity(EntityHandle& entity);
    // Sets out to {this, id} when id is below EntityCount(); otherwise out is unchanged.
    void EntityById(EntityHandle& out, unsigned id);
    // Sets out to the live entity entered last under that name; otherwise out is unchanged.
    void EntityByName(EntityHandle& out, const std::string& name);
    EntityIterator GetEntityIterator() { return EntityIterator(this, liveHead_); }
    // True when the id names a live entity.
    bool IsLive(unsigned id) const { return id < liveNext_.size() && liveNext_[id] > id; }

    const std::vector<uint32_t>& VisibleEntities() const { return visible_; }
    void ClearVisibleEntities() { visible_.clear(); }
    void AddVisibleEntity(unsigned id) { visible_.push_back(id); }
    VisibleComponentIterator GetVisibleComponentIterator(unsigned typeId) const {
        return VisibleComponentIterator(this, typeId);
    }

    // ---- Loading whole worlds ----
    // Loads a world image into this fresh world (no systems, no entities yet): every system
    // with its components and columns, then the entity tables, then the Awake and Init passes.
    // False (logged with the location's name and the fault) when the location is invalid, the
    // world is not fresh, or the image fails its checks; the world is then left unchanged.
    [[nodiscard]] bool InitFile(const DataLocation& location);
    // Writes the world image to a file; false (logged) when it cannot be opened or written.
    [[nodiscard]] bool Serialize(const std::string& path);
    // Writes the world image to the stream in one write; false when the stream fails.
    [[nodiscard]] bool Serialize(std::ostream& out);
    // Builds a root entity from each child of the level concept, in order, then runs
    // PrepareComponent over every system's active components (no Awake or Init pass). False
    // (logged) when a child cannot be compiled; the children before it stay.
    [[nodiscard]] bool InitConcept(Concept* level);

    // ---- Per-frame prototypes, in the current frame allocator ----
    // Each returns null when the factory has no frame handshake or the allocator is full.
    // An uninitialised concept record.
    ConceptData* CreateConcept();
    // n uninitialised component records.
    ComponentData* CreateComponentData(unsigned n);
    // n zeroed bytes.
    char* ComponentBuffer(unsigned n);
    // A deep copy of a concept tree; null also for a null source.
    ConceptData* DuplicateConcept(const ConceptData* source);
    // A copy of the builder's concept of that type, to edit and queue; null when the world has
    // no builder or the builder cannot give the type.
    ConceptData* CreateConceptInstance(const std::string& typeName);

    // ---- Component changes of live entities, carried out at the next handshake ----
    // Queues the addition of count components (records and their data must stay valid until
    // the handshake, as frame-allocator blocks do). A type the entity has is skipped; the
    // added components get AwakeComponent, then InitComponent. Nothing happens for an entity
    // that is not live by then.
    void AddComponents(unsigned entityId, ComponentData* records, unsigned count);
    // Queues the removal of the entity's component of the type (DeinitComponent, then
    // destroyed); nothing happens when the entity is not live or lacks it.
    void RemoveComponent(unsigned entityId, unsigned typeId);

    // Adds the queue processor to the factory's SyncPoint.
    [[nodiscard]] bool InitThread();
    // Phases 0-3, the visible list, then phases 5 and up (phase 4 is never run).
    void Update(float dt);
    // Removes the queue processor, deletes the cull strategy, runs DeinitComponent over every
    // system's active components, then each system's Deinit, and deletes the systems.
    void Deinit();
    // The same without DeinitComponent calls and without touching the cull strategy.
    void DeinitConcept();

    // The queue processor: creations, destructions, reparentings, in that order.
    void ProcessQueues() { processPropagationQueues_(nullptr); }

    // Public: the owner installs it after loading; owned from then on.
    CullStrategy* cullStrategy_ = nullptr;

private:
    friend class EntityHandle;
    friend class EntitySystem;

    // Appends the update to a phase list, after every update of systems with a lower or
    // equal id, so that each phase runs in system-id order whatever the creation order.
    void registerUpdate_(unsigned phase, unsigned systemId, const UpdateDelegate& update);
    void runPhase_(unsigned phase, float dt);

    struct AddRequest;
    struct RemoveRequest;
    void* frameAllocate_(std::size_t bytes);
    bool duplicateConcept_(ConceptData* copy, const ConceptData* source, unsigned depth);
    void addComponents_(const AddRequest& request);
    void removeComponent_(const RemoveRequest& request);
    static void runAddRequest_(void* request, void*);
    static void runRemoveRequest_(void* request, void*);
    bool fresh_() const;
    friend class WorldImageReader;
    friend class WorldImageWriter;

    unsigned addEntity_(unsigned parentId, ConceptData* prototype);
    unsigned addTree_(unsigned parentId, ConceptData* prototype);
    void removeEntity_(unsigned id);
    void processPropagationQueues_(void*);
    void insertActiveList_(unsigned id);
    void unlinkActiveList_(unsigned id);
    void reparent_(unsigned id, unsigned parentId);
    void awakeTree_(unsigned id);
    void initTree_(unsigned id);
    void runTreeHook_(unsigned id, void (EntitySystem::*hook)(unsigned*));
    void createMissingSystems_(const ConceptData* prototype);
    void collectTypes_(const ConceptData* prototype, std::vector<unsigned>& types) const;
    unsigned takeId_();
    void deleteSystems_(bool deinitComponents);
    void hierarchyChanged_() { ++hierarchySerial_; }
    void removeQueueProcessor_();
    DelegateEx<void*, void> queueProcessor_();

    GameFactory* factory_ = nullptr;
    ConceptBuilder* builder_ = nullptr;
    std::vector<uint32_t> systemIndexByType_;
    std::vector<EntitySystem*> systems_;
    std::vector<std::vector<UpdateDelegate>> phases_;
    std::vector<std::vector<unsigned>> phaseSystemIds_;   // parallel to phases_
    unsigned runningPhase_ = None;    // the phase being run, and the position in it
    std::size_t runningIndex_ = 0;
    HashTable<std::string, unsigned> nameTable_;
    std::vector<std::string> nameKeys_;
    std::vector<NameRecord> names_;
    std::vector<NameRecord> types_;
    std::vector<AABB> boxes_;
    std::vector<std::vector<uint32_t>> slotByType_;
    std::vector<std::vector<uint32_t>> componentTypes_;
    std::vector<std::vector<unsigned*>> componentHandles_;
    std::vector<uint32_t> parents_;
    std::vector<std::vector<uint32_t>> children_;
    uint32_t liveHead_ = None;
    std::vector<uint32_t> liveNext_;
    std::vector<uint32_t> freeIds_;
    std::vector<ConceptData*> createConcepts_;
    std::vector<uint32_t> createParents_;
    std::vector<uint32_t> destroyQueue_;
    std::vector<std::pair<uint32_t, uint32_t>> reparentQueue_;
    std::vector<uint32_t> visible_;
    uint64_t hierarchySerial_ = 0;
};

}  // namespace Talvek
