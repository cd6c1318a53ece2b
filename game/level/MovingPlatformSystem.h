// The entity system of component type "MovingPlatform": a platform that shuttles between two
// places. This is the part that scripts reach today: its "Alive" value, which says whether
// the platform moves (1, the default) or holds still (0), read and written through the
// attribute table like any stored value. The motion itself is not here yet.
// Threads: the update thread (script natives); loading at the frame seam. Nothing locks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"

namespace Quillmoor {

class MovingPlatformSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = Talvek::ComponentTypeId::MovingPlatform;

    static const bool defaultAlive_;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;

private:
    friend class MovingPlatformHandle;

    std::vector<uint32_t> alive_;

    static const bool attributesRegistered_;
};

// A "MovingPlatform" component: the system and the component's stable index pointer.
class MovingPlatformHandle {
public:
    using SystemType = MovingPlatformSystem;

    MovingPlatformHandle() = default;
    MovingPlatformHandle(MovingPlatformSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }

    uint32_t Alive() const { return system_->alive_[*component_]; }
    void Alive(uint32_t alive) { system_->alive_[*component_] = alive; }

private:
    MovingPlatformSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
