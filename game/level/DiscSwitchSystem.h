// The entity system of component type "DiscSwitch": a disc of two rings that the player turns
// to solve a puzzle. This is the part that scripts reach today: a hit on a ring answers how
// long the ring takes to turn, so a script can wait for it. The rings, their states and the
// solved check are not here yet; a disc component holds no values.
// Threads: the update thread (script natives); nothing locks.
#pragma once

#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"

namespace Quillmoor {

class DiscSwitchSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = Talvek::ComponentTypeId::DiscSwitch;
    // Seconds a ring takes to turn once.
    static constexpr float RingTurnTime = 5.0f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override { return PostInit(); }
};

// A "DiscSwitch" component: the system and the component's stable index pointer.
class DiscSwitchHandle {
public:
    using SystemType = DiscSwitchSystem;

    DiscSwitchHandle() = default;
    DiscSwitchHandle(DiscSwitchSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }

    // Starts turning ring 1 (inner) or 2 (outer) and returns the seconds the turn takes.
    float HitRing(int ring) const;

private:
    DiscSwitchSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
