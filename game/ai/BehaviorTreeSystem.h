// The entity system of component type 20, "BehaviorTree": each component names a YAML tree
// file ("Path"); initialising the component builds the entity's BehaviorTree from it, and
// every frame in update phase 2 each tree is reset and run once from its root. Each row also
// keeps a tick (0 on the first frame, then 1..1000 wrapping to 1) by which nodes tell a
// freshly entered branch from a continued one, and a special id that trees set and test.
// The system owns its trees. Hooks and the update run on the world's threads one at a time
// (never together), so nothing locks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/world/EntitySystem.h"
#include "game/ai/BehaviorTree.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class BehaviorTreeSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::BehaviorTree;
    static constexpr int32_t TICK_WRAP = 1000;

    static const FixedString defaultPath_;
    static const Talvek::EntityHandle defaultOwner_;
    static const unsigned defaultSpecialId_;
    static const int32_t defaultTick_;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Destroys any tree still held, then the base.
    void Deinit() override;
    // Makes the row's tree and loads "Path" into it; a missing or bad file leaves the tree
    // without a root (logged with the file and the reason).
    void InitComponent(unsigned* component) override;
    // Destroys the row's tree.
    void DeinitComponent(unsigned* component) override;

    // Phase 2: every active tree reset and run from its root; every tick advanced.
    void Update(float dt);

    // The row's tree (null before InitComponent).
    BehaviorTree* Tree(unsigned* component) const { return tree_[*component]; }
    const FixedString& Path(unsigned* component) const { return path_[*component]; }

    // The tick of the entity's behaviour-tree component, 0 when it has none.
    static int32_t Tick(const Talvek::EntityHandle& entity);
    // The special id of the entity's behaviour-tree component (0 when it has none); the
    // writer does nothing for an entity without one.
    static unsigned SpecialId(const Talvek::EntityHandle& entity);
    static void SpecialId(const Talvek::EntityHandle& entity, unsigned id);

    // True when a node that last ran at last (-1: never) and runs now at tick did not run on
    // the previous frame: the gap, counted modulo 1000, is above 1. Sets last := tick.
    static bool EnteredAfresh(int32_t& last, int32_t tick);

private:
    // The system and row of the entity's component, or false.
    static bool row_(const Talvek::EntityHandle& entity, BehaviorTreeSystem*& system, unsigned& row);

    std::vector<BehaviorTree*> tree_;   // owned
    std::vector<Talvek::EntityHandle> owner_;
    std::vector<FixedString> path_;
    std::vector<unsigned> specialId_;
    std::vector<int32_t> tick_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
