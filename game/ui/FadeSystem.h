// The entity system of component type "Fade": a full-screen coloured sprite whose opacity
// fades to a target over a duration of real time (so fades run while the game is paused),
// with an optional random flicker on top. A new component fades from opaque black to clear
// over its first second, so a world that holds one opens from black. Natives: "FadeToColor",
// "FadeFlicker" (FadeNatives.cpp). Update in phase 3.
// Threads: the update thread; nothing locks.
#pragma once

#include <vector>

#include "engine/foundation/math/Color.h"
#include "engine/graphics/ui/SpriteSystem.h"
#include "engine/graphics/ui/UIResizeSystem.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Talvek {
class World;
}

namespace Quillmoor {

class FadeHandle;

class FadeSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Fade;

    static inline const Talvek::Color defaultColour_{0, 0, 0, 1};
    static inline const float defaultOne_ = 1.0f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;
    // Takes the entity's own sprite and UI-resize component.
    void AwakeComponent(unsigned* component) override;

    // Phase 3, on the game's real frame time: the fade step, the flicker, the sprite.
    void Update(float dt);

    // The world's first active Fade component; empty without one.
    static FadeHandle First(Talvek::World* world);

private:
    friend class FadeHandle;

    std::vector<Talvek::SpriteHandle> sprite_;
    std::vector<Talvek::UIResizeHandle> resize_;
    std::vector<Talvek::Color> fadeColour_;
    std::vector<float> fadeOpacity_;
    std::vector<float> fadeFrom_;
    std::vector<float> fadeTarget_;
    std::vector<float> fadeDuration_;
    std::vector<float> fadeElapsed_;
    std::vector<float> flickerAmplitude_;
    std::vector<float> flickerTimer_;
    std::vector<float> flickerInterval_;
    std::vector<float> flickerOffset_;
};

// A "Fade" component: the system and the component's stable index pointer.
class FadeHandle {
public:
    using SystemType = FadeSystem;

    FadeHandle() = default;
    FadeHandle(FadeSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }

    // Fades from the current value (without flicker) to target over duration seconds, in
    // colour, with the sprite at depth; a duration of 0 changes only colour and depth.
    void FadeTo(float target, float duration, const Talvek::Color& colour, float depth);
    // A random offset in [-amplitude, amplitude] on the opacity, a new one after each
    // interval; amplitude 0 ends it.
    void Flicker(float amplitude, float interval);
    float Opacity() const { return system_->fadeOpacity_[*component_]; }

private:
    FadeSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
