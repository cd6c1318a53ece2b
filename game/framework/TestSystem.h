// The entity system of component type "Test": keeps one number per component (100 for a new
// one) and does nothing with it. No attributes, no update.
// Threads: the update thread; nothing locks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class TestSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Test;
    static inline const int32_t defaultNumber_ = 100;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;

    // The number of the component at that index.
    int32_t Number(unsigned index) const { return number_[index]; }

private:
    std::vector<int32_t> number_;
};

}  // namespace Quillmoor
