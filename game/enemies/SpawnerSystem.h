// The entity system of component type "Spawner", which fills a level with enemies at its spawn
// points. So far it only keeps, per component, the queue of concept names asked for (with the
// spawn point asked for, negative for one drawn by weight); nothing is spawned from it yet.
// Threads: the update thread; nothing locks.
#pragma once

#include <string>
#include <vector>

#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"

namespace Quillmoor {

class SpawnerSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = Talvek::ComponentTypeId::Spawner;

    // One queued spawn.
    struct Request {
        std::string conceptName;
        int spawnPoint = -1;
    };

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;

private:
    friend class SpawnerHandle;

    std::vector<std::vector<Request>> queue_;
};

// A "Spawner" component: the system and the component's stable index pointer.
class SpawnerHandle {
public:
    using SystemType = SpawnerSystem;

    SpawnerHandle() = default;
    SpawnerHandle(SpawnerSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }

    // Appends the concept to the component's queue, for the spawn point of that index (a
    // negative one: a point drawn by the points' weights).
    void QueueSpawn(const std::string& conceptName, int spawnPoint) {
        system_->queue_[*component_].push_back({conceptName, spawnPoint});
    }
    // The requests queued so far, oldest first.
    const std::vector<SpawnerSystem::Request>& Queued() const { return system_->queue_[*component_]; }

private:
    SpawnerSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
