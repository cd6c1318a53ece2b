// The entity system of component type "UISplashFamilyController": the splash world's timer.
// It waits "Timer" seconds (counted down in place), or until Esc, Enter, Space or mouse
// button 1 or 2, then switches to the menu world that fits the saved game: "HealthyLevel"
// without a save or for a saved file name starting "healthy-", "UnhealthyLevel" for one
// starting "unhealthy-", "SwampLevel" for any other.
// Threads: the update thread.
#pragma once

#include <string>
#include <vector>

#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class UISplashFamilyControllerSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::UISplashFamilyController;
    static inline const Talvek::FixedString defaultText_{};
    enum LevelKind : unsigned { Healthy, Unhealthy, Other };
    static inline const float defaultTimer_ = 15.0f;

    static EntitySystem* Create();
    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Normal speed (a splash entered from a paused game counts down); the update in phase 2.
    bool PostInit() override;
    // Chooses the level kind from the saved game's name.
    void InitComponent(unsigned* component) override;
    void Update(float dt);

    // The kind a saved name selects: its file name's piece before the first '-'.
    static LevelKind KindOf(const std::string& savedName);
    float Timer(unsigned i) const { return timer_[i]; }
    LevelKind Kind(unsigned i) const { return static_cast<LevelKind>(kind_[i]); }

private:
    std::vector<FixedString> healthyLevel_;
    std::vector<FixedString> unhealthyLevel_;
    std::vector<FixedString> swampLevel_;
    std::vector<float> timer_;
    std::vector<uint32_t> kind_;
    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
