#include "engine/world/World.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/math/AABB.h"
#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/ConceptData.h"
#include "engine/world/CullStrategy.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/GameFactory.h"

namespace Talvek {
namespace {

std::string recordText(const char* record, std::size_t size) {
    return std::string(record, strnlen(record, size));
}

void eraseFirst(std::vector<uint32_t>& ids, uint32_t id) {
    auto it = std::find(ids.begin(), ids.end(), id);
    if (it != ids.end()) {
        ids.erase(it);
    }
}

}  // namespace

// ---- Iterators --------------------------------------------------------------------------

World::EntityIterator& World::EntityIterator::operator++() {
    id_ = world_->liveNext_[id_];
    return *this;
}

World::VisibleComponentIterator::VisibleComponentIterator(const Talvek::World* world, unsigned typeId)
    : world_(world), typeId_(typeId) {
    seek_();
}

void World::VisibleComponentIterator::seek_() {
    const std::vector<uint32_t>& visible = world_->visible_;
    while (position_ < visible.size()) {
        const uint32_t id = visible[position_];
        if (id < world_->slotByType_.size() && typeId_ < world_->slotByType_[id].size() &&
            world_->slotByType_[id][typeId_] != None) {
            return;
        }
        ++position_;
    }
}

bool World::VisibleComponentIterator::Valid() const { return position_ < world_->visible_.size(); }

unsigned* World::VisibleComponentIterator::operator*() const {
    const uint32_t id = world_->visible_[position_];
    return world_->componentHandles_[id][world_->slotByType_[id][typeId_]];
}

EntityHandle World::VisibleComponentIterator::Entity() const {
    return EntityHandle(const_cast<Talvek::World*>(world_), world_->visible_[position_]);
}

World::VisibleComponentIterator& World::VisibleComponentIterator::operator++() {
    ++position_;
    seek_();
    return *this;
}

// ---- Construction and systems -----------------------------------------------------------

World::World(unsigned phaseCount, unsigned typeCount)
    : systemIndexByType_(typeCount, None),
      phases_(phaseCount),
      phaseSystemIds_(phaseCount),
      nameTable_(NAME_BUCKETS) {}

World::~World() {
    if (!systems_.empty()) {
        Log::Warning("world destroyed with %zu systems still alive; deleting them", systems_.size());
        deleteSystems_(false);
    }
}

EntitySystem* World::CreateSystem(unsigned typeId) {
    if (typeId >= systemIndexByType_.size()) {
        Log::Error("world: component type %u is beyond the %u types this world knows", typeId, SystemCount());
        return nullptr;
    }
    EntitySystem* system = EntitySystem::Create(typeId);
    if (system == nullptr) {
        Log::Error("world: no entity system is registered for component type %u", typeId);
        return nullptr;
    }
    system->World(this);
    hierarchyChanged_();
    systemIndexByType_[typeId] = static_cast<uint32_t>(systems_.size());
    systems_.push_back(system);
    if (!system->Init()) {
        Log::Warning("world: entity system %u reported a failed Init", typeId);
    }
    return system;
}

EntitySystem* World::SystemByType(unsigned typeId) const {
    if (typeId >= systemIndexByType_.size() || systemIndexByType_[typeId] == None) {
        return nullptr;
    }
    return systems_[systemIndexByType_[typeId]];
}

EntitySystem* World::SystemByName(const std::string& name) const {
    return GameFactory::HasSystemId(name) ? SystemByType(GameFactory::SystemId(name)) : nullptr;
}

// Each phase list stays sorted by system id (stable within a system), so the phases run in
// system-id order whatever order the systems were created in. An update inserted behind the
// position of the phase being run waits for the next frame; one inserted ahead runs now.
void World::registerUpdate_(unsigned phase, unsigned systemId, const UpdateDelegate& update) {
    if (phase >= phases_.size()) {
        Log::Error("world: entity system %u registered an update in phase %u; the world has %u phases",
                   systemId, phase, PhaseCount());
        return;
    }
    std::vector<unsigned>& ids = phaseSystemIds_[phase];
    const auto at = static_cast<std::size_t>(std::upper_bound(ids.begin(), ids.end(), systemId) - ids.begin());
    ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(at), systemId);
    phases_[phase].insert(phases_[phase].begin() + static_cast<std::ptrdiff_t>(at), update);
    if (phase == runningPhase_ && at <= runningIndex_) {
        ++runningIndex_;
    }
}

void World::runPhase_(unsigned phase, float dt) {
    if (phase >= phases_.size()) {
        return;
    }
    runningPhase_ = phase;
    // The length is re-read after each call; the delegate is copied because a call may
    // register another update and move the list.
    for (runningIndex_ = 0; runningIndex_ < phases_[phase].size(); ++runningIndex_) {
        const UpdateDelegate update = phases_[phase][runningIndex_];
        if (!update.Empty()) {
            update(dt);
        }
    }
    runningPhase_ = None;
}

void World::Update(float dt) {
    for (unsigned phase = 0; phase < 4; ++phase) {
        runPhase_(phase, dt);
    }
    visible_.clear();
    if (cullStrategy_ != nullptr) {
        cullStrategy_->Cull();
    } else {
        for (uint32_t id = liveHead_; id != None; id = liveNext_[id]) {
            visible_.push_back(id);
        }
    }
    for (unsigned phase = 5; phase < phases_.size(); ++phase) {
        runPhase_(phase, dt);
    }
}

// ---- Requests ---------------------------------------------------------------------------

void World::CreateEntity(ConceptData* prototype, unsigned parentId) {
    createConcepts_.push_back(prototype);
    createParents_.push_back(parentId);
}

void World::CreateEntityImmediate(EntityHandle& out, ConceptData* prototype, unsigned parentId) {
    const unsigned id = addEntity_(parentId, prototype);
    out = EntityHandle(this, id);
    if (id == None) {
        return;
    }
    awakeTree_(id);
    initTree_(id);
}

void World::DestroyEntity(EntityHandle& entity) { destroyQueue_.push_back(entity.Handle()); }

void World::ReparentEntity(EntityHandle& entity, EntityHandle& newParent) {
    reparentQueue_.emplace_back(entity.Handle(), newParent.Handle());
}

void World::UnparentEntity(EntityHandle& entity) { reparentQueue_.emplace_back(entity.Handle(), None); }

void World::EntityById(EntityHandle& out, unsigned id) {
    if (id < EntityCount()) {
        out = EntityHandle(this, id);
    }
}

void World::EntityByName(EntityHandle& out, const std::string& name) {
    const auto* entry = nameTable_.Find(name);
    if (entry != nullptr && IsLive(entry->value)) {
        out = EntityHandle(this, entry->value);
    }
}

// ---- The handshake ----------------------------------------------------------------------

DelegateEx<void*, void> World::queueProcessor_() {
    return DelegateEx<void*, void>::FromMethod<World, &World::processPropagationQueues_>(this);
}

bool World::InitThread() {
    if (factory_ == nullptr || factory_->SyncPoint() == nullptr) {
        Log::Error("world: no frame handshake to register the entity queues with");
        return false;
    }
    factory_->SyncPoint()->AddSyncFunc(queueProcessor_());
    return true;
}

// Each queue's length is re-read on every step, so a request queued by a hook during a step
// is taken in the same pass.
void World::processPropagationQueues_(void*) {
    for (std::size_t i = 0; i < createConcepts_.size(); ++i) {
        const unsigned id = addEntity_(createParents_[i], createConcepts_[i]);
        if (id != None) {
            awakeTree_(id);
            initTree_(id);
        }
    }
    createConcepts_.clear();
    createParents_.clear();

    for (std::size_t i = 0; i < destroyQueue_.size(); ++i) {
        removeEntity_(destroyQueue_[i]);
    }
    destroyQueue_.clear();

    for (std::size_t i = 0; i < reparentQueue_.size(); ++i) {
        reparent_(reparentQueue_[i].first, reparentQueue_[i].second);
    }
    reparentQueue_.clear();
}

// ---- Adding and removing ----------------------------------------------------------------

unsigned World::takeId_() {
    if (!freeIds_.empty()) {
        const uint32_t id = freeIds_.back();
        freeIds_.pop_back();
        return id;
    }
    const auto id = static_cast<uint32_t>(liveNext_.size());
    names_.push_back(NameRecord{});
    types_.push_back(NameRecord{});
    boxes_.push_back(AABB(Vector3::Zero, Vector3::Zero));
    slotByType_.emplace_back();
    componentTypes_.emplace_back();
    componentHandles_.emplace_back();
    parents_.push_back(0);
    children_.emplace_back();
    liveNext_.push_back(0);
    return id;
}

// The systems a tree needs are made before any of its components, in ascending type id,
// so that systems initialise (and register their updates) in id order.
void World::collectTypes_(const ConceptData* prototype, std::vector<unsigned>& types) const {
    for (unsigned c = 0; c < prototype->componentCount; ++c) {
        const unsigned type = prototype->Component(c).typeId;
        if (SystemByType(type) == nullptr) {
            types.push_back(type);
        }
    }
    for (unsigned c = 0; c < prototype->childCount; ++c) {
        collectTypes_(&prototype->Child(c), types);
    }
}

void World::createMissingSystems_(const ConceptData* prototype) {
    std::vector<unsigned> types;
    collectTypes_(prototype, types);
    std::sort(types.begin(), types.end());
    types.erase(std::unique(types.begin(), types.end()), types.end());
    for (unsigned type : types) {
        CreateSystem(type);
    }
}

unsigned World::addEntity_(unsigned parentId, ConceptData* prototype) {
    if (prototype == nullptr) {
        Log::Error("world: an entity was requested without a concept");
        return None;
    }
    // A parent removed since the request was made takes its pending child with it.
    if (parentId != None && !IsLive(parentId)) {
        Log::Warning("world: entity \"%s\" not created: its parent %u no longer exists",
                     recordText(prototype->name, ConceptData::NAME_SIZE).c_str(), parentId);
        return None;
    }
    createMissingSystems_(prototype);
    return addTree_(parentId, prototype);
}

unsigned World::addTree_(unsigned parentId, ConceptData* prototype) {
    const unsigned id = takeId_();
    slotByType_[id].assign(SystemCount(), None);
    const std::string name = recordText(prototype->name, ConceptData::NAME_SIZE);
    BakeHelper::CopyString(names_[id].data(), name, NAME_SIZE);
    BakeHelper::CopyString(types_[id].data(), recordText(prototype->type, ConceptData::NAME_SIZE), NAME_SIZE);
    boxes_[id] = AABB(Vector3::Zero, Vector3::Zero);

    for (unsigned c = 0; c < prototype->componentCount; ++c) {
        const ComponentData& record = prototype->Component(c);
        EntitySystem* system = SystemByType(record.typeId);
        if (system == nullptr) {
            system = CreateSystem(record.typeId);
        }
        if (system == nullptr) {
            continue;   // reported by CreateSystem; the entity is built without it
        }
        if (slotByType_[id][record.typeId] != None) {
            Log::Warning("world: entity \"%s\" lists component type %u twice; the second is skipped",
                         name.c_str(), record.typeId);
            continue;
        }
        slotByType_[id][record.typeId] = static_cast<uint32_t>(componentTypes_[id].size());
        componentTypes_[id].push_back(record.typeId);
        unsigned* handle = system->createComponent_(id);
        const AttributeTable& table = EntitySystem::GetAttributeTable(record.typeId);
        if (record.dataSize == table.Size()) {
            table.Set(AttributeParam{system, handle, record.Data()});
        } else {
            Log::Error("world: entity \"%s\": component type %u carries %u bytes of values, its system "
                       "expects %u; the component keeps its defaults",
                       name.c_str(), record.typeId, record.dataSize, table.Size());
        }
        componentHandles_[id].push_back(handle);
    }

    parents_[id] = parentId;
    if (parentId != None) {
        children_[parentId].push_back(id);
    }
    hierarchyChanged_();
    for (unsigned c = 0; c < prototype->childCount; ++c) {
        addTree_(id, &prototype->Child(c));
    }

    if (auto* entry = nameTable_.Find(name)) {
        entry->value = id;
    } else {
        nameTable_.Insert(name, id);
    }
    if (nameKeys_.size() < id + 1u) {
        nameKeys_.resize(id + 1u);
    }
    nameKeys_[id] = name;
    insertActiveList_(id);
    return id;
}

// Below the head nothing is live, so the scan for the nearest live id below is skipped
// there (reused ids come back highest first, each below the last).
void World::insertActiveList_(unsigned id) {
    liveNext_[id] = liveHead_;
    if (liveHead_ == None || id < liveHead_) {
        liveHead_ = id;
        return;
    }
    for (unsigned i = id; i-- > 0;) {
        if (liveNext_[i] > i) {
            liveNext_[id] = liveNext_[i];
            liveNext_[i] = id;
            return;
        }
    }
    liveHead_ = id;
}

void World::unlinkActiveList_(unsigned id) {
    if (liveHead_ == id) {
        liveHead_ = liveNext_[id];
    } else {
        for (unsigned i = id; i-- > 0;) {
            if (liveNext_[i] > i) {
                liveNext_[i] = liveNext_[id];
                break;
            }
        }
    }
    liveNext_[id] = id;
}

// A request for an id that is no longer live (destroyed twice, a descendant of an entity
// removed earlier, a stale handle) is ignored, so no id is unlinked or freed twice.
void World::removeEntity_(unsigned id) {
    if (!IsLive(id)) {
        return;
    }
    // Indexed afresh each time: a hook may create entities and grow the tables.
    while (!children_[id].empty()) {
        const uint32_t child = children_[id].front();
        if (IsLive(child) && parents_[child] == id) {
            removeEntity_(child);
        } else {
            children_[id].erase(children_[id].begin());   // a stale entry: drop it, never loop on it
        }
    }
    if (parents_[id] != None && parents_[id] < EntityCount()) {
        eraseFirst(children_[parents_[id]], id);
    }
    for (std::size_t p = 0; p < componentHandles_[id].size(); ++p) {
        EntitySystem* system = SystemByType(componentTypes_[id][p]);
        if (system != nullptr) {
            system->DeinitComponent(componentHandles_[id][p]);
            system->DestroyComponent(componentHandles_[id][p]);
        }
    }
    componentTypes_[id].clear();
    componentHandles_[id].clear();
    // The slot row is reset too, so queries on the removed id see no component.
    std::fill(slotByType_[id].begin(), slotByType_[id].end(), None);
    hierarchyChanged_();
    freeIds_.push_back(id);
    unlinkActiveList_(id);

    // Only an entry that still names this id goes: a live entity entered later under the
    // same name keeps being found.
    std::string& key = nameKeys_[id];
    const auto* entry = nameTable_.Find(key);
    if (entry != nullptr && entry->value == id) {
        nameTable_.Erase(key);
    }
    key.clear();
}

void World::reparent_(unsigned id, unsigned parentId) {
    if (!IsLive(id) || (parentId != None && !IsLive(parentId))) {
        Log::Warning("world: reparenting %u under %u ignored: the entity or the parent no longer exists", id,
                     parentId);
        return;
    }
    for (uint32_t up = parentId; up != None; up = parents_[up]) {
        if (up == id) {
            Log::Warning("world: reparenting %u under %u ignored: it would become its own ancestor", id,
                         parentId);
            return;
        }
    }
    if (parents_[id] != None) {
        eraseFirst(children_[parents_[id]], id);
    }
    parents_[id] = parentId;
    if (parentId != None) {
        children_[parentId].push_back(id);
    }
    // Before the hooks: a system's ReparentComponent looks the new parent up.
    hierarchyChanged_();
    for (std::size_t p = 0; p < componentHandles_[id].size(); ++p) {
        EntitySystem* system = SystemByType(componentTypes_[id][p]);
        if (system != nullptr) {
            system->ReparentComponent(componentHandles_[id][p]);
        }
    }
}

// ---- Passes over a new tree -------------------------------------------------------------

// Pre-order: an entity's components in attach order, then its children in child order.
// Indexed afresh on every step, since a hook may create entities and grow the tables.
void World::runTreeHook_(unsigned id, void (EntitySystem::*hook)(unsigned*)) {
    for (std::size_t p = 0; p < componentHandles_[id].size(); ++p) {
        if (EntitySystem* system = SystemByType(componentTypes_[id][p])) {
            (system->*hook)(componentHandles_[id][p]);
        }
    }
    for (std::size_t c = 0; c < children_[id].size(); ++c) {
        runTreeHook_(children_[id][c], hook);
    }
}

void World::awakeTree_(unsigned id) { runTreeHook_(id, &EntitySystem::AwakeComponent); }
void World::initTree_(unsigned id) { runTreeHook_(id, &EntitySystem::InitComponent); }

// ---- Teardown ---------------------------------------------------------------------------

// Three passes, each over every system: a component's DeinitComponent may unbind from a
// component of another system (a spawn bubble from its anim trees, an attachment from its
// model), and a system's Deinit may let go of what another system lent it, so no system is
// taken down before every component has been deinitialised, and none is freed before all
// are taken down.
void World::deleteSystems_(bool deinitComponents) {
    if (deinitComponents) {
        for (EntitySystem* system : systems_) {
            system->DeinitAllComponents();
        }
    }
    for (EntitySystem* system : systems_) {
        system->Deinit();
    }
    for (EntitySystem* system : systems_) {
        delete system;
    }
    systems_.clear();
}

void World::removeQueueProcessor_() {
    if (factory_ != nullptr && factory_->SyncPoint() != nullptr) {
        factory_->SyncPoint()->RemoveSyncFunc(queueProcessor_());
    }
    std::fill(systemIndexByType_.begin(), systemIndexByType_.end(), None);
    for (std::size_t phase = 0; phase < phases_.size(); ++phase) {
        phases_[phase].clear();
        phaseSystemIds_[phase].clear();
    }
}

void World::Deinit() {
    removeQueueProcessor_();
    if (cullStrategy_ != nullptr) {
        cullStrategy_->Deinit();
        delete cullStrategy_;
        cullStrategy_ = nullptr;
    }
    deleteSystems_(true);
}

void World::DeinitConcept() {
    removeQueueProcessor_();
    deleteSystems_(false);
}

}  // namespace Talvek
