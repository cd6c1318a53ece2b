// The entity system of component type "SkipCine": in a cut-scene world that holds one, Esc
// or Space going down loads the first level "Data/Worlds/healthy-level-1_v02.wld.bin"
// through the shared StateGame (the change happens at the next frame seam). No attributes
// and no state. Update in phase 3.
// Threads: the update thread.
#pragma once

#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class SkipCineSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::SkipCine;
    static constexpr const char* Destination = "Data/Worlds/healthy-level-1_v02.wld.bin";
    static constexpr unsigned KeyEscape = 27;
    static constexpr unsigned KeySpace = 32;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override { return PostInit(); }
    [[nodiscard]] bool PostInit() override;

    // Phase 3: one change of world per component on the frame a skip key goes down.
    void Update(float dt);
};

}  // namespace Quillmoor
