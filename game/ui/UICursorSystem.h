// The entity system of component type "UICursor": the game's own flat mouse cursor, a UI entity
// (sprite and UI-resize) that follows the mouse every frame and fades in or out over 0.25 s when
// it is shown or hidden, from whatever opacity it has. The fade counts the unscaled frame time,
// so the cursor also fades while the game is paused. The spirit cursor shows and hides it.
// Threads: the update (phase 3) and the handle on the update thread; nothing locks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/graphics/ui/SpriteSystem.h"
#include "engine/graphics/ui/UIResizeSystem.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class UICursorSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::UICursor;
    static constexpr float FadeTime = 0.25f;

    static inline const float defaultFadeFrom_ = 1.0f;
    static inline const uint32_t defaultVisible_ = 1;
    static inline const float defaultFadeTimer_ = 0.0f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;
    // Takes the UI-resize and sprite of the component's own entity (each empty when absent).
    void AwakeComponent(unsigned* component) override;

    // Phase 3: the running fade by Game::FrameTime, then the cursor onto the mouse of mouse 0.
    void Update(float dt);

private:
    friend class UICursorHandle;

    std::vector<Talvek::UIResizeHandle> resize_;
    std::vector<Talvek::SpriteHandle> sprite_;
    std::vector<float> fadeFrom_;
    std::vector<uint32_t> visible_;
    std::vector<float> fadeTimer_;
};

// A "UICursor" component: the system and the component's stable index pointer.
class UICursorHandle {
public:
    using SystemType = UICursorSystem;

    UICursorHandle() = default;
    UICursorHandle(UICursorSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }

    // Shows (true) or hides the cursor: a change starts a fresh 0.25 s fade from the sprite's
    // present opacity; asking for the state it is already in does nothing.
    void Visible(bool shown);
    // The state the cursor is in or fading toward.
    bool Visible() const { return system_->visible_[*component_] != 0; }
    float FadeTimer() const { return system_->fadeTimer_[*component_]; }

private:
    UICursorSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
