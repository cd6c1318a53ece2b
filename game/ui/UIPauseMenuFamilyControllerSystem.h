// The entity system of component type "UIPauseMenuFamilyController", the pause screen's
// family on "UIPauseMenuFamilyEntity". So far it holds only the lock that cut-scenes set:
// whether the pause screen may open now (true for a new component).
// Threads: the update thread; nothing locks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"

namespace Talvek {
class World;
}

namespace Quillmoor {

class UIPauseMenuFamilyControllerSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = Talvek::ComponentTypeId::UIPauseMenuFamilyController;
    static inline const uint8_t defaultPauseAllowed_ = 1;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;

private:
    friend class UIPauseMenuFamilyControllerHandle;

    std::vector<uint8_t> pauseAllowed_;
};

// A "UIPauseMenuFamilyController" component: the system and the component's stable index pointer.
class UIPauseMenuFamilyControllerHandle {
public:
    using SystemType = UIPauseMenuFamilyControllerSystem;

    UIPauseMenuFamilyControllerHandle() = default;
    UIPauseMenuFamilyControllerHandle(UIPauseMenuFamilyControllerSystem* system, unsigned* component)
        : system_(system), component_(component) {}

    // The pause screen's family of the world ("UIPauseMenuFamilyEntity"); empty without one.
    static UIPauseMenuFamilyControllerHandle Find(Talvek::World* world);

    bool Exists() const { return system_ != nullptr; }
    // Frees (true) or locks (false) the pause screen.
    void AllowPause(bool allowed) { system_->pauseAllowed_[*component_] = allowed ? 1 : 0; }
    bool PauseAllowed() const { return system_->pauseAllowed_[*component_] != 0; }

private:
    UIPauseMenuFamilyControllerSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
