/*
 * Paces enemy spawns: names wait in per-point queues, and the heat, a running sum over queued and
 * living spawns, tells scripts when to go on. A name passes from queueSpawn_, which books its
 * heat, to release_, which Update calls to turn it into a SpawnRequest in frame memory, and on to
 * create_, which builds the entity and attaches a kill listener; onSpawnDeath_ takes the heat off
 * again. Scripts enter through two native functions, one queuing names, the other suspending its
 * caller until Update finds the heat low enough. AwakeComponent has to run first, since it sizes
 * the queues, timers and watch pool.
 */
#include "game/enemies/SpawnerSystem.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Math.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector4.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/world/ConceptBuilder.h"
#include "engine/world/ConceptModifier.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/EnemySystem.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/framework/SquirrelWrapSystem.h"
#include "game/framework/ScriptArgs.h"

namespace Quillmoor {

using Talvek::EntityHandle;
using Talvek::Log;

namespace {
// These three constants exist for the side effect of their initialisers: the factory and the two
// script functions are registered during static initialisation, without a call from elsewhere in
// this file.
const Talvek::SystemRegistrar spawnerRegistrar(SpawnerSystem::Id, &SpawnerSystem::Create);
const bool spawnRegistered = ScriptNativeRegistry::Register("SpawnerSpawn", &SpawnerSystem::SpawnNative);
const bool waitRegistered = ScriptNativeRegistry::Register("SpawnerWaitHeat", &SpawnerSystem::WaitHeatNative);

SpawnerHandle spawnerOf(const EntityHandle& entity) {
    SpawnerHandle spawner = entity.Get<SpawnerHandle>();
    return spawner;
}

// Element k of the array at position, pushed; false (nothing pushed) when it has none.
bool pushElement(HSQUIRRELVM vm, SQInteger position, SQInteger k) {
    sq_pushinteger(vm, k);
    // Pushing the key moved everything one place further from the top, so a negative position is
    // shifted by one, while an absolute one still holds. sq_get replaces the key with the value,
    // or pops it on failure.
    if (SQ_FAILED(sq_get(vm, position < 0 ? position - 1 : position))) {
        return false;
    }
    return true;
}

// A spawn entry [name, min, max] at position: false for anything else.
bool readEntry(HSQUIRRELVM vm, SQInteger position, std::string& name, SQInteger& minimum, SQInteger& maximum) {
    if (sq_gettype(vm, position) != OT_ARRAY || sq_getsize(vm, position) < 3) {
        return false;
    }
    const ScriptArgs element(vm);
    const SQInteger top = sq_gettop(vm);
    // Elements read so far stay on the stack while the next is fetched, so position must be
    // absolute: a negative one would point at something else after the first push.
    bool ok = pushElement(vm, position, 0) && element.ReadText(-1, name);
    ok = ok && pushElement(vm, position, 1) && element.ReadNumber(-1, minimum);
    ok = ok && pushElement(vm, position, 2) && element.ReadNumber(-1, maximum);
    // Drops whatever was pushed, on success and failure alike, so the caller's argument positions
    // stay valid.
    sq_settop(vm, top);
    return ok;
}
}  // namespace

const bool SpawnerSystem::attributesRegistered_ = [] {
    using S = SpawnerSystem;
    RegisterAttribute<S, std::vector<float>, &S::weights_>("Spawners_Probability");
    RegisterAttribute<S, std::vector<Talvek::FixedString>, &S::pointNames_>("Spawners_Name");
    return true;
}();

Talvek::EntitySystem* SpawnerSystem::Create() { return new SpawnerSystem; }

bool SpawnerSystem::Init() {
    // These vectors are all indexed by component number, so a new per-component vector needs a
    // line here too. heatOfConcept_ has none because it is keyed by concept name and shared by the
    // system's spawners.
    RegisterColumn<nullptr>(pointNames_);
    RegisterColumn<nullptr>(weights_);
    RegisterColumn<nullptr>(pointTransforms_);
    RegisterColumn<&defaultTotal_>(totalWeight_);
    RegisterColumn<nullptr>(queues_);
    RegisterColumn<nullptr>(timers_);
    RegisterColumn<nullptr>(liveSpawns_);
    RegisterColumn<nullptr>(watchPool_);
    RegisterColumn<nullptr>(waiters_);
    RegisterColumn<&defaultHeat_>(heat_);
    return PostInit();
}

bool SpawnerSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<SpawnerSystem, &SpawnerSystem::Update>(this));
    return true;
}

void SpawnerSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle self = ComponentEntity(i);
    const std::size_t count = pointNames_[i].size();
    // Starts with empty handles so that a point that is not found still keeps its index, and
    // names, weights, transforms, queues and timers stay parallel.
    pointTransforms_[i].assign(count, Talvek::TransformHandle());
    float total = 0.0f;
    for (std::size_t n = 0; n < count; ++n) {
        const std::string name = pointNames_[i][n].Str();
        EntityHandle point;
        World()->EntityByName(point, name);
        if (point.Exists()) {
            pointTransforms_[i][n] = point.Get<Talvek::TransformHandle>();
        }
        if (!pointTransforms_[i][n].Exists()) {
            Log::Warning("entity \"%s\": spawn point \"%s\" names no entity with a transform; names queued on it are dropped",
                         self.Name().c_str(), name.c_str());
        }
        // The weight of a point without a transform is summed as well. A weighted draw can
        // therefore land on it, and release_ then drops the name and returns its heat.
        if (n < weights_[i].size()) {
            total += weights_[i][n];
        }
    }
    if (weights_[i].size() < count) {
        Log::Warning("entity \"%s\": %zu spawn points but %zu weights; the rest weigh 0", self.Name().c_str(), count,
                     weights_[i].size());
    }
    totalWeight_[i] = total;
    queues_[i].assign(count, {});
    timers_[i].assign(count, 0.0f);
    watchPool_[i].Resize(WATCH_SLOTS);
}

int32_t SpawnerSystem::conceptHeat_(const std::string& conceptName) {
    const auto known = heatOfConcept_.find(conceptName);
    if (known != heatOfConcept_.end()) {
        return known->second;
    }
    int32_t heat = 0;
    Talvek::ConceptBuilder* builder = World()->Builder();
    if (builder == nullptr) {
        return heat;   // not remembered: the concepts may not be there yet
    }
    Talvek::ConceptData* found = builder->Concept(conceptName);
    if (found != nullptr) {
        Talvek::ConceptModifier(found).GetAttribute(ComponentTypeId::Combat, "Heat", &heat);
    }
    // A heat of 0 is remembered too, so a name is looked up once even when it has no concept or no
    // heat. release_ relies on this cache to take back the same figure that queueSpawn_ added.
    heatOfConcept_.emplace(conceptName, heat);
    return heat;
}

void SpawnerHandle::QueueSpawn(const std::string& conceptName, int spawnPoint) {
    // Only a weighted choice needs a random number; with a fixed point the 0 passed on is never
    // looked at.
    const float draw = spawnPoint < 0 ? Talvek::Math::Random(0.0f, system_->totalWeight_[*component_]) : 0.0f;
    system_->queueSpawn_(*component_, conceptName, spawnPoint, draw);
}

void SpawnerSystem::queueSpawn_(unsigned i, const std::string& conceptName, int point, float draw) {
    const std::size_t count = queues_[i].size();
    // The test for no points also covers a negative point, which would otherwise fall through to
    // queue 0 of an empty list.
    if (count == 0 || (point >= 0 && static_cast<std::size_t>(point) >= count)) {
        Log::Warning("entity \"%s\": \"%s\" not queued: spawn point %d is not one of its %zu",
                     ComponentEntity(i).Name().c_str(), conceptName.c_str(), point, count);
        return;
    }
    // A negative point wraps to a huge index here, which the branch below replaces before it is
    // used.
    std::size_t chosen = static_cast<std::size_t>(point);
    if (point < 0) {
        // A draw past every weight (float inaccuracy) ends on the last point.
        chosen = 0;
        // Weights 1, 3 and 2: a draw of 3.5 exceeds 1 and leaves 2.5, which does not exceed 3, so
        // point 1 is chosen. A draw of 5 leaves 4, then 1, and ends on point 2, whose own weight
        // is not tested.
        while (chosen + 1 < count) {
            const float weight = chosen < weights_[i].size() ? weights_[i][chosen] : 0.0f;
            if (!(draw > weight)) {
                break;
            }
            draw -= weight;
            ++chosen;
        }
    }
    queues_[i][chosen].push_back(conceptName);
    // Booked when queued rather than when created, so a script that queues a wave and then waits
    // sees the heat of the whole wave, including names still held back by the timers.
    heat_[i] += conceptHeat_(conceptName);
}

void SpawnerSystem::Update(float dt) {
    // Indices, not runs: the update itself creates nothing, but keeps to one pattern with the
    // list system.
    const unsigned count = ComponentCount();
    for (unsigned i = 0; i < count; ++i) {
        if (!IsActive(i)) {
            continue;
        }
        // Waiting scripts, each at its own threshold; a script gone or changed is dropped.
        std::vector<Waiter>& waiters = waiters_[i];
        // The index moves on only past a waiter that stays, because erase shifts the next one into
        // slot w. Equality is enough to wake: with threshold 5, heat 6 waits and heat 5 releases.
        for (std::size_t w = 0; w < waiters.size();) {
            if (heat_[i] > waiters[w].threshold && World()->IsLive(waiters[w].scriptEntity)) {
                ++w;
                continue;
            }
            // Asked again because this point is also reached when the script's entity is gone; its
            // waiter is then erased without touching the script.
            if (World()->IsLive(waiters[w].scriptEntity)) {
                SquirrelWrapHandle script = EntityHandle(World(), waiters[w].scriptEntity).Get<SquirrelWrapHandle>();
                if (script.Exists()) {
                    script.Running(0);
                }
            }
            waiters.erase(waiters.begin() + static_cast<std::ptrdiff_t>(w));
        }
        // Records whose entity is gone: freed, and a spawn that vanished without its kill
        // leaves the live list (its heat stays).
        Talvek::SlotPool<SpawnWatchRecord>& pool = watchPool_[i];
        for (uint32_t slot = pool.First(); slot != Talvek::SlotPool<SpawnWatchRecord>::None;) {
            // Taken before Release, which may unlink the slot that the walk stands on.
            const uint32_t next = pool.Next(slot);
            const SpawnWatchRecord& record = pool[slot];
            if (!World()->IsLive(record.entityId)) {
                // A killed spawn was already taken off the live list by onSpawnDeath_, so only one
                // that vanished is searched for.
                if (!record.done) {
                    auto& live = liveSpawns_[i];
                    live.erase(std::remove_if(live.begin(), live.end(),
                                              [&](const EntityHandle& e) { return e.Handle() == record.entityId; }),
                               live.end());
                }
                pool.Release(slot);
            }
            slot = next;
        }
        for (unsigned p = 0; p < queues_[i].size(); ++p) {
            // A point either counts down or releases in one update, not both. With dt 0.5 the
            // timer runs from 1.7 through 1.2, 0.7 and 0.2 to -0.3, and the next name leaves on
            // the fifth update. The overshoot is not carried over, and an idle point stays ready,
            // so a name queued later leaves at the next update.
            if (timers_[i][p] > 0.0f) {
                timers_[i][p] -= dt;
            } else if (!queues_[i][p].empty()) {
                release_(i, p);
            }
        }
    }
}

void SpawnerSystem::release_(unsigned i, unsigned p) {
    // A copy, because pop_front destroys the queued string while the name is still needed.
    const std::string name = queues_[i][p].front();
    const Talvek::TransformHandle& transform = pointTransforms_[i][p];
    // The timer is not started here, so a point without a transform empties its queue at one name
    // per update.
    if (!transform.Exists()) {
        queues_[i][p].pop_front();
        heat_[i] -= conceptHeat_(name);
        return;
    }
    Talvek::GameFactory* factory = World()->FactoryPtr();
    Talvek::SyncPoint* sync = factory != nullptr ? factory->SyncPoint() : nullptr;
    void* block = sync != nullptr ? sync->FrameAllocator().Allocate(sizeof(SpawnRequest)) : nullptr;
    if (block == nullptr) {
        // No handshake or no room this frame: the name stays queued and is tried next update.
        Log::Warning("entity \"%s\": no frame memory for spawning \"%s\"; kept queued",
                     ComponentEntity(i).Name().c_str(), name.c_str());
        return;
    }
    // Nothing below gives up on the release, so only now does the name leave the queue and the
    // timer start; the return above leaves both untouched for the retry.
    queues_[i][p].pop_front();
    timers_[i][p] = RELEASE_INTERVAL;
    Talvek::Vector3 translation;
    Talvek::Vector4 rotation;
    Talvek::Vector3 scale;
    transform.World().Decompose(translation, rotation, scale);
    // Placement new into memory that this code neither frees nor destructs. That is why the
    // request holds its name in a char array: a std::string member would need its destructor run.
    auto* request = new (block) SpawnRequest;
    request->owner = this;
    request->component = i;
    // Copies at most 255 characters into a zeroed array, so the last byte stays 0 and the text is
    // terminated whatever the length.
    std::strncpy(request->conceptName, name.c_str(), sizeof(request->conceptName) - 1);
    request->position = translation;
    request->rotation = Talvek::Vector4::QuaternionToEuler(rotation);
    sync->AddDeferredCall(Talvek::SyncPoint::Function(request,
                                                      [](void* object, void*) {
                                                          createSpawn_(static_cast<SpawnRequest*>(object));
                                                      }),
                          nullptr, 0);
}

void SpawnerSystem::createSpawn_(SpawnRequest* request) { request->owner->create_(*request); }

void SpawnerSystem::create_(const SpawnRequest& request) {
    const unsigned i = request.component;
    Talvek::ConceptData* instance = World()->CreateConceptInstance(request.conceptName);
    if (instance == nullptr) {
        Log::Warning("spawner: \"%s\" is no concept; nothing spawned", request.conceptName);
        return;
    }
    Talvek::ConceptModifier modifier(instance);
    modifier.SetAttribute(Talvek::ComponentTypeId::Transform, "Position", &request.position);
    modifier.SetAttribute(Talvek::ComponentTypeId::Transform, "Rotation", &request.rotation);
    EntityHandle created;
    World()->CreateEntityImmediate(created, instance, Talvek::EntityHandle::None);
    CombatHandle combat = created.Get<CombatHandle>();
    // Without a Combat component there is no kill to listen for, so the entity is left unwatched
    // and off the live list. The index was taken at release, and the count test catches the case
    // where the columns have since become too short for it.
    if (!combat.Exists() || i >= ComponentCount()) {
        return;
    }
    EnemyHandle enemy = created.Get<EnemyHandle>();
    if (enemy.Exists()) {
        enemy.ResetToBirth();
    }
    Talvek::SlotPool<SpawnWatchRecord>& pool = watchPool_[i];
    if (static_cast<uint32_t>(pool.Used()) >= WATCH_SLOTS) {
        // Records handed to listeners must not move, so the pool never grows: this spawn goes
        // unwatched and its heat is returned at once.
        heat_[i] -= combat.Heat();
        Log::Warning("entity \"%s\": more than %u watched spawns alive; \"%s\" is not watched",
                     ComponentEntity(i).Name().c_str(), WATCH_SLOTS, request.conceptName);
        return;
    }
    liveSpawns_[i].push_back(created);
    // The slot number is known only once Acquire returns, so the record goes in with 0 and is
    // completed just below. The listener must get the address of the pooled record, not of a local
    // copy, as it is called long after this method ends.
    const auto slot = pool.Acquire(SpawnWatchRecord{this, i, created.Handle(), &pool, 0, false});
    SpawnWatchRecord& record = slot.Record();
    record.slot = slot.index;
    combat.KillListeners().Add(DelegateList::Listener(&record, [](void* object, void* argument) {
        onSpawnDeath_(static_cast<SpawnWatchRecord*>(object), argument);
    }));
}

void SpawnerSystem::onSpawnDeath_(SpawnWatchRecord* record, void*) {
    if (record->done) {
        return;
    }
    // Read in two places: a repeated kill call returns above, and Update frees the slot later
    // without searching the live list.
    record->done = true;
    SpawnerSystem* self = record->owner;
    auto& live = self->liveSpawns_[record->component];
    const auto found = std::find_if(live.begin(), live.end(),
                                    [&](const EntityHandle& e) { return e.Handle() == record->entityId; });
    if (found == live.end()) {
        return;
    }
    CombatHandle combat = found->Get<CombatHandle>();
    if (combat.Exists()) {
        self->heat_[record->component] -= combat.Heat();
    }
    live.erase(found);
}

SQInteger SpawnerSystem::SpawnNative(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    // Stack position 1 holds the script's "this", so argument n sits at position n + 1 and the
    // last one at Count() + 1. The warning below converts back with position - 1.
    const SQInteger top = args.Count() + 1;
    EntityHandle entity;
    if (args.Count() <= 2 || !args.ReadEntity(2, entity)) {
        return 0;
    }
    SpawnerHandle spawner = spawnerOf(entity);
    if (!spawner.Exists()) {
        return 0;
    }
    const SQInteger point = args.Whole(3);
    for (SQInteger position = 4; position <= top; ++position) {
        std::string name;
        SQInteger minimum = 0;
        SQInteger maximum = 0;
        if (!readEntry(vm, position, name, minimum, maximum)) {
            Log::Warning("SpawnerSpawn: argument %lld is no [name, min, max]; skipped", static_cast<long long>(position - 1));
            continue;
        }
        const int low = static_cast<int>(minimum);
        // [name, 3, 3] gives exactly 3, and a maximum below the minimum also gives the minimum. A
        // count of 0 or less queues nothing.
        const int count = maximum <= minimum ? low : Talvek::Math::Random(low, static_cast<int>(maximum));
        // One call per copy, so with a negative point each copy gets its own draw and the group
        // can spread over several points.
        for (int n = 0; n < count; ++n) {
            spawner.QueueSpawn(name, static_cast<int>(point));
        }
    }
    return 0;
}

SQInteger SpawnerSystem::WaitHeatNative(HSQUIRRELVM vm) {
    EntityHandle entity;
    SQInteger threshold = 0;
    if (!ScriptArgs(vm).ReadEntityNumbers(2, entity, &threshold)) {
        return 0;
    }
    SpawnerHandle spawner = spawnerOf(entity);
    SquirrelWrapHandle script;
    const EntityHandle caller = SquirrelWrapSystem::GetEntity(vm);
    script = caller.Get<SquirrelWrapHandle>();
    // Has to come before the suspension: returning 0 lets the script carry on, while a script
    // suspended without a waiter would not be woken by Update.
    if (!spawner.Exists() || !script.Exists() || script.Machine() != vm) {
        return 0;
    }
    // The result must also be this function's return value, since that is how Squirrel learns to
    // suspend the machine. Anything but the flag is handed back with no waiter recorded.
    const SQRESULT suspend = sq_suspendvm(vm);
    if (suspend != SQ_SUSPEND_FLAG) {
        return suspend;
    }
    script.Running(1);
    auto& waiters = spawner.system_->waiters_[*spawner.component_];
    // One waiter per script entity: a further wait replaces the threshold instead of adding a
    // second entry. Even if the heat is already low enough, the script stays suspended until the
    // next Update looks at it.
    const auto same = std::find_if(waiters.begin(), waiters.end(),
                                   [&](const Waiter& w) { return w.scriptEntity == caller.Handle(); });
    if (same != waiters.end()) {
        same->threshold = static_cast<int32_t>(threshold);
    } else {
        waiters.push_back({caller.Handle(), static_cast<int32_t>(threshold)});
    }
    return suspend;
}

}  // namespace Quillmoor
