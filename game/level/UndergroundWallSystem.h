// The entity system of component type "UndergroundWall": a wall that waits "Depth" below its
// authored place, rises to it over "Duration" seconds while "Active" is 1 and sinks back
// otherwise, eased and reversible at any moment; with "ShakeChild" its first child trembles
// between the two ends. Scripts switch it with "UWallActive", which also plays "Activate1" on
// the wall's sound emitter. The wall moves its transform only.
// Threads: the update thread (update, handle, native); the hooks where the world adds and
// removes components. Nothing locks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "script/squirrel.h"

namespace Quillmoor {

class UndergroundWallSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::UndergroundWall;

    static inline const uint8_t defaultActive_ = 0;
    static inline const float defaultDuration_ = 1.0f;
    static inline const float defaultDepth_ = -2.0f;
    static inline const uint8_t defaultShakeChild_ = 0;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;
    // Takes the transform and its local position as the raised place, and the first child's
    // transform when shaking. A wall without a Transform is logged and never moves; a
    // "Duration" of 0 or less is logged and puts the wall at either end at once.
    void InitComponent(unsigned* component) override;
    void DeinitComponent(unsigned* component) override {}

    // Phase 2: the rise or sink of every wall, and the child's shake between the ends.
    void Update(float dt);

    // "UWallActive"(id, active): the wall's "Active" becomes the low 8 bits of the integer;
    // then, with a sound emitter on the entity, "Activate1" plays at its default volume (also
    // without a wall). Another count, a non-number or an id naming no live entity does
    // nothing. Returns no value.
    static SQInteger ActiveNative(HSQUIRRELVM vm);

private:
    friend class UndergroundWallHandle;

    std::vector<uint8_t> active_;
    std::vector<float> timer_;
    std::vector<float> duration_;
    std::vector<float> depth_;
    std::vector<Talvek::Vector3> rest_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<uint8_t> shakeChild_;
    std::vector<Talvek::TransformHandle> childTransform_;

    static const bool attributesRegistered_;
};

// An "UndergroundWall" component: the system and the component's stable index pointer.
class UndergroundWallHandle {
public:
    using SystemType = UndergroundWallSystem;

    UndergroundWallHandle() = default;
    UndergroundWallHandle(UndergroundWallSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }

    // 1 = raised, anything else = sunk.
    TALVEK_COLUMN_ACCESSORS(uint8_t, Active, active_)
    // How far the wall has risen, 0 (sunk) to "Duration" (raised).
    float Timer() const { return system_->timer_[*component_]; }

private:
    UndergroundWallSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
