// The entity system of component type "OBBTrigger": each component watches one other entity,
// the tracker (found by "TrackerName" once, when the component awakes), and fires its own
// entity's trigger list when the tracker's origin enters a box: the entity's transform scaled
// by "Size" (full edge lengths), so the box moves, turns and scales with the transform. It
// fires once per entry: with "Repeat" it re-arms when the tracker is seen outside, without it
// it never fires again. "Enabled" (and the native "EnableOBBTrigger") pauses the test; a
// paused trigger keeps its state. A point-in-box test, no physics body.
// Threads: the update (phase 3) and the native on the update thread; the hooks where the
// world adds components. Firing calls the targets' TriggerComponent synchronously.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/triggers/TriggerListSystem.h"
#include "script/squirrel.h"

namespace Quillmoor {

class OBBTriggerSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::OBBTrigger;

    static inline const FixedString defaultTrackerName_{};
    static inline const Talvek::Vector3 defaultSize_{1, 1, 1};
    static inline const bool defaultRepeat_ = true;
    static inline const bool defaultFired_ = false;
    static inline const bool defaultEnabled_ = true;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    bool Init() override;
    bool PostInit() override;
    // Takes the entity's transform and trigger list and the tracker's transform. A component
    // that misses one of them is skipped by the update (one log line); so is a Size with a
    // zero edge, which makes no box.
    void AwakeComponent(unsigned* component) override;

    // Phase 3: the box test of every enabled trigger that has a trigger list.
    void Update(float dt);

    // "EnableOBBTrigger"(id, enable): sets the entity's trigger's Enabled; other arguments than
    // an integer and a bool, or an entity without a trigger, change nothing. Returns the call's
    // topmost value (its last argument).
    static SQInteger EnableOBBTrigger(HSQUIRRELVM vm);

    // True from firing until the trigger re-arms, for a component index.
    bool Fired(unsigned index) const { return fired_[index] != 0; }

private:
    friend class OBBTriggerHandle;

    // One box test of row i: fires on entry, re-arms on leaving with Repeat.
    void test_(unsigned i);

    std::vector<FixedString> trackerName_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<Talvek::TransformHandle> trackerTransform_;
    std::vector<TriggerListHandle> triggerList_;
    std::vector<Talvek::Vector3> size_;
    std::vector<uint32_t> repeat_;
    std::vector<uint32_t> fired_;
    std::vector<uint32_t> enabled_;

    static const bool attributesRegistered_;
};

// An "OBBTrigger" component: the system and the component's stable index pointer.
class OBBTriggerHandle {
public:
    using SystemType = OBBTriggerSystem;

    OBBTriggerHandle() = default;
    OBBTriggerHandle(OBBTriggerSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    bool Enabled() const { return system_->enabled_[*component_] != 0; }
    // Switches the test on or off; the fired state stays as it is.
    void Enabled(bool on) { system_->enabled_[*component_] = on ? 1u : 0u; }
    bool Fired() const { return system_->fired_[*component_] != 0; }

private:
    OBBTriggerSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
