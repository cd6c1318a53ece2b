// The entity system of component type "SpawnerList": a weighted list of concept names
// ("Entity_Types" with the parallel "Probability"). A requester stores where the next entity
// goes and calls SpawnRandom, which draws an entry by weight; the phase-3 update then creates
// that concept there at once, as a root, and starts a created enemy in Birth. Several
// requests before an update make one entity. Update thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/FixedString.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class SpawnerListSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::SpawnerList;

    static inline const Talvek::Vector3 defaultPosition_{0, 0, 0};
    static inline const float defaultTotal_ = 0.0f;
    static inline const int32_t defaultPicked_ = 0;
    static inline const uint8_t defaultRequest_ = 0;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Sums the weights of the listed names (a name without a weight weighs 0).
    void AwakeComponent(unsigned* component) override;

    // Phase 3: every raised request served and cleared. A picked entry outside the list or
    // naming no concept creates nothing (logged).
    void Update(float dt);

private:
    friend class SpawnerListHandle;

    std::vector<std::vector<Talvek::FixedString>> entityTypes_;
    std::vector<std::vector<float>> weights_;
    std::vector<Talvek::Vector3> spawnPosition_;
    std::vector<float> totalWeight_;
    std::vector<int32_t> picked_;
    std::vector<uint8_t> request_;

    static const bool attributesRegistered_;
};

// A "SpawnerList" component: the system and the component's stable index pointer.
class SpawnerListHandle {
public:
    using SystemType = SpawnerListSystem;

    SpawnerListHandle() = default;
    SpawnerListHandle(SpawnerListSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }

    TALVEK_COLUMN_ACCESSORS(Talvek::Vector3, SpawnPosition, spawnPosition_)
    int32_t Picked() const { return system_->picked_[*component_]; }
    bool Requested() const { return system_->request_[*component_] != 0; }

    // Draws r in [0, total weight] and picks the first entry whose running sum of weights
    // exceeds it (none: the previous pick stays); raises the request.
    void SpawnRandom();
    // The same with the draw given.
    void SpawnWithDraw(float r);

private:
    SpawnerListSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
