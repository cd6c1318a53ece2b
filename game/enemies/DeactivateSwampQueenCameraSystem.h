// The trigger system of component type "DeactivateSwampQueenCamera": a level signal on any of its
// components (TriggerComponent, from trigger lists and box triggers) switches the swamp-queen camera off and the player's camera follow back on.
// No columns and no attributes. Update thread only (the triggers come from other updates).
#pragma once

#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class DeactivateSwampQueenCameraSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::DeactivateSwampQueenCamera;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override { return PostInit(); }
    // Acts on the world's first swamp-queen camera and first player, whichever component fired.
    void TriggerComponent(unsigned* component) override;
};

}  // namespace Quillmoor
