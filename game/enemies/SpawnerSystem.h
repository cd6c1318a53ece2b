// The entity system of component type "Spawner", which fills a level with enemies at its spawn
// points. A component names its points ("Spawners_Name", entities with a transform) and weighs
// them ("Spawners_Probability"). QueueSpawn puts a concept name on a point's queue (a negative
// point: one drawn by weight) and adds the concept's Combat "Heat" to the component's heat;
// each point releases one name per 1.7 s, and the entity is created at the next frame
// handshake at the point's world position and rotation. A created combatant is watched: its
// kill takes its heat back. Scripts wait for the heat to fall ("SpawnerWaitHeat"), which paces
// waves; "SpawnerSpawn" queues them.
// Threads: the update thread, except createSpawn_, which the handshake runs on the main
// thread while the update thread waits.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/templates/SlotPool.h"
#include "engine/world/EntityHandle.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/FixedString.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "script/squirrel.h"

namespace Quillmoor {

class SpawnerSystem;

// One spawn between its release and its creation; lives in the frame allocator.
struct SpawnRequest {
    SpawnerSystem* owner = nullptr;
    uint32_t component = 0;
    char conceptName[256] = {};
    Talvek::Vector3 position;
    Talvek::Vector3 rotation;   // Euler angles in degrees, as the Transform "Rotation" holds
};

// The record behind one spawn's kill listener, in its spawner's watch pool. Done once its
// first call has run; the slot is freed only when its entity is gone, so a second call of
// the listener (which stays with the dead entity) never reaches a later spawn's record.
struct SpawnWatchRecord {
    SpawnerSystem* owner = nullptr;
    uint32_t component = 0;
    uint32_t entityId = 0;
    Talvek::SlotPool<SpawnWatchRecord>* pool = nullptr;
    uint32_t slot = 0;
    bool done = false;
};

class SpawnerSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Spawner;
    static constexpr float RELEASE_INTERVAL = 1.7f;   // seconds between two names of a point
    static constexpr uint32_t WATCH_SLOTS = 500;       // watched spawns alive at once

    // A script waiting for the heat to fall to its own threshold.
    struct Waiter {
        uint32_t scriptEntity = 0;
        int32_t threshold = 0;
    };

    static inline const float defaultTotal_ = 0.0f;
    static inline const int32_t defaultHeat_ = 0;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Finds the points' transforms (a name without an entity or transform keeps an empty one,
    // logged), sums the weights (a missing weight counts 0), sizes queues and timers, and
    // readies the watch pool.
    void AwakeComponent(unsigned* component) override;

    // Phase 3: releases the waiting scripts whose threshold the heat has reached, frees the
    // watch records of gone entities, and lets each point release its next name when its
    // timer has run out.
    void Update(float dt);

    // "SpawnerSpawn"(spawner id, point, [name, min, max], ...): queues a drawn count of each.
    static SQInteger SpawnNative(HSQUIRRELVM vm);
    // "SpawnerWaitHeat"(spawner id, threshold): suspends the script until the heat is at or
    // below the threshold.
    static SQInteger WaitHeatNative(HSQUIRRELVM vm);

    // The deferred creation of one released spawn (main thread, at the handshake).
    static void createSpawn_(SpawnRequest* request);
    // The kill listener of one watched spawn; the second argument is ignored.
    static void onSpawnDeath_(SpawnWatchRecord* record, void* ignored);

private:
    friend class SpawnerHandle;

    void queueSpawn_(unsigned i, const std::string& conceptName, int point, float draw);
    void release_(unsigned i, unsigned point);
    void create_(const SpawnRequest& request);
    // The Combat "Heat" of a concept (0 without one), read from the world's concepts once per
    // name: the concepts of a world do not change while it lives.
    int32_t conceptHeat_(const std::string& conceptName);

    std::vector<std::vector<Talvek::FixedString>> pointNames_;
    std::vector<std::vector<float>> weights_;
    std::vector<std::vector<Talvek::TransformHandle>> pointTransforms_;
    std::vector<float> totalWeight_;
    std::vector<std::vector<std::deque<std::string>>> queues_;
    std::vector<std::vector<float>> timers_;
    std::vector<std::vector<Talvek::EntityHandle>> liveSpawns_;
    std::vector<Talvek::SlotPool<SpawnWatchRecord>> watchPool_;
    std::vector<std::vector<Waiter>> waiters_;
    std::vector<int32_t> heat_;
    std::unordered_map<std::string, int32_t> heatOfConcept_;

    static const bool attributesRegistered_;
};

// A "Spawner" component: the system and the component's stable index pointer.
class SpawnerHandle {
public:
    using SystemType = SpawnerSystem;

    SpawnerHandle() = default;
    SpawnerHandle(SpawnerSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }

    // Queues the concept on the point of that index (negative: drawn by weight, a draw past
    // every weight taking the last point) and adds its Combat "Heat". No points, or an index
    // past them: nothing queued, logged.
    void QueueSpawn(const std::string& conceptName, int spawnPoint);
    // The same with the weighted draw given (used when spawnPoint is negative).
    void QueueSpawnWithDraw(const std::string& conceptName, int spawnPoint, float draw) {
        system_->queueSpawn_(*component_, conceptName, spawnPoint, draw);
    }

    int32_t Heat() const { return system_->heat_[*component_]; }
    unsigned PointCount() const { return static_cast<unsigned>(system_->queues_[*component_].size()); }
    // The names still waiting on a point, oldest first.
    const std::deque<std::string>& Queue(unsigned point) const { return system_->queues_[*component_][point]; }
    float Timer(unsigned point) const { return system_->timers_[*component_][point]; }
    // The watched spawns not killed yet, in creation order.
    const std::vector<Talvek::EntityHandle>& LiveSpawns() const { return system_->liveSpawns_[*component_]; }
    const Talvek::SlotPool<SpawnWatchRecord>& WatchPool() const { return system_->watchPool_[*component_]; }
    const std::vector<SpawnerSystem::Waiter>& Waiters() const { return system_->waiters_[*component_]; }

private:
    friend class SpawnerSystem;

    SpawnerSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
