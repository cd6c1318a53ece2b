// The entity system of component type "MasterController": a level designer's keyboard
// shortcuts in a running level. Holding B (N) and pressing the key 0x31 + j queues entry j of
// "LandSpawns" ("WaterSpawns") on the spawner of the entity "LandSpawnerName"
// ("WaterSpawnerName"); holding M and pressing 0 to 4 drives the entity "Jukebox"'s jukebox.
// The spawners and the jukebox are found once, when a component is awoken; a shortcut whose
// handle is empty does nothing.
// Threads: the update thread (phase 3); awake at the frame handshake. Nothing locks.
#pragma once

#include <vector>

#include "engine/audio/JukeboxSystem.h"
#include "engine/world/EntitySystem.h"
#include "game/enemies/SpawnerSystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class MasterControllerSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::MasterController;
    static inline const FixedString defaultLandSpawnerName_{"LandSpawner"};
    static inline const FixedString defaultWaterSpawnerName_{"WaterSpawner"};

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Finds the component's land and water spawners and the level's jukebox.
    void AwakeComponent(unsigned* component) override;

    // Phase 3: the shortcuts of keyboard 0, for every active component.
    void UpdateController(float dt);

private:
    void spawnShortcut_(const std::vector<FixedString>& spawns, SpawnerHandle& spawner);
    void jukeboxShortcut_(Talvek::JukeboxHandle& jukebox);

    std::vector<FixedString> landSpawnerName_;
    std::vector<FixedString> waterSpawnerName_;
    std::vector<std::vector<FixedString>> landSpawns_;
    std::vector<std::vector<FixedString>> waterSpawns_;
    std::vector<SpawnerHandle> landSpawner_;
    std::vector<SpawnerHandle> waterSpawner_;
    std::vector<Talvek::JukeboxHandle> jukebox_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
