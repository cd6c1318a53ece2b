// The entity system of component type "AnimTreeRemote": drives an entity's anim tree from the
// number keys 1 to 8, which pick a state and an attack state that the tree reads through the
// getters "State" and "Attack States". Every remote follows the same keys. The getters' object
// is the component's cell (a stable address, unlike a value row); deinit unbinds the getters
// still its own. Update thread (and the hooks).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class AnimTreeRemoteSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::AnimTreeRemote;
    static constexpr const char* STATE_GETTER = "State";
    static constexpr const char* ATTACK_GETTER = "Attack States";

    // The object of both getters.
    struct Context {
        unsigned* component = nullptr;
        AnimTreeRemoteSystem* system = nullptr;
    };

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Registers Update in phase 2.
    bool PostInit() override;
    // Binds both getters in the entity's anim tree; nothing bound without one.
    void InitComponent(unsigned* component) override;
    // Unbinds the getters the tree still has from this component.
    void DeinitComponent(unsigned* component) override;

    // Phase 2: the keys that went down this frame set the values (later keys win).
    void Update(float dt);

    int32_t State(unsigned index) const { return state_[index]; }
    int32_t AttackState(unsigned index) const { return attack_[index]; }

private:
    static void stateGetter_(void* context, unsigned* out);
    static void attackGetter_(void* context, unsigned* out);

    std::vector<int32_t> state_;
    std::vector<int32_t> attack_;
    Talvek::CellColumn<Context> context_;
};

}  // namespace Quillmoor
