// The entity system of component type 21, the enemy's blackboard that its behaviour tree
// reads and writes, and EnemyHandle, the handle through which actions reach it.
// For now only the handle's identity exists (the system, the component's stable index):
// enough for behaviour-tree actions to look an owner's Enemy component up and keep it.
// Update thread only.
#pragma once

#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"

namespace Quillmoor {

class EnemySystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = Talvek::ComponentTypeId::Enemy;

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override { return PostInit(); }
};

// An enemy component: the system and the component's stable index pointer.
class EnemyHandle {
public:
    using SystemType = EnemySystem;

    EnemyHandle() = default;
    EnemyHandle(EnemySystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    EnemySystem* System() const { return system_; }
    unsigned* Component() const { return component_; }

private:
    EnemySystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
