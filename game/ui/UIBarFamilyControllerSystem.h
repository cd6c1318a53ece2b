// The entity system of component type "UIBarFamilyController", the heads-up bar of the
// player's health and mana: on the root "UIBarFamilyEntity" it finds its pictures by name
// ("UIBarBG", "UIAvatar", "UIHPBar", "UIHPBG", "UIMPBar", "UIMPBarLength", "UIMPBG"),
// animates each change of a bar over 0.375 s with a white flash, previews the mana a gesture
// would cost, stretches the bars by the length factors, fades the whole bar in and out
// (one fade for every component) and keeps the bars at their offsets from the background
// when the window's shape changes. A missing member is skipped by every step.
// Threads: the update (phase 2) and the handle on the update thread; nothing locks.
#pragma once

#include <vector>

#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/graphics/ui/SpriteSystem.h"
#include "engine/graphics/ui/UIResizeSystem.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Talvek {
class World;
}

namespace Quillmoor {

class UIBarFamilyControllerSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::UIBarFamilyController;
    static constexpr float AnimationTime = 0.375f;
    static constexpr float FlashPeak = AnimationTime * 0.5f;
    // How far behind its bar a bar's background sits.
    static constexpr float BackgroundDepth = 0.1f;

    static inline const float defaultScale_ = 1.0f;
    static inline const float defaultFull_ = 1.0f;
    static inline const bool defaultInitiallyVisible_ = true;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Shown, a fade-in due and no window size seen; the update in phase 2.
    [[nodiscard]] bool PostInit() override;
    // Takes "InitiallyVisible", finds the members and takes their authored sizes, colours
    // and offsets from the background.
    void InitComponent(unsigned* component) override;

    // Phase 2: the shared fade, then each component's health and mana animations and, when
    // the window changed size, its layout.
    void Update(float dt);

    // The system-wide fade: true while shown or fading in.
    bool Visible() const { return visible_; }
    float FadeTimer() const { return fadeTimer_; }

    // Hands the player's values to the bar of the world's "UIBarFamilyEntity" (nothing when
    // there is none): health and mana as fractions of their maximums, and while a gesture is
    // drawn the mana it would cost as a preview.
    static void ShowPlayer(Talvek::World* world, float health, float maxHealth, float mana, float maxMana,
                           bool drawing, float cost);

private:
    friend class UIBarFamilyControllerHandle;

    struct Members {
        Talvek::SpriteHandle backgroundSprite, avatarSprite, healthSprite, healthBackgroundSprite;
        Talvek::SpriteHandle manaSprite, manaLengthSprite, manaBackgroundSprite;
        Talvek::UIResizeHandle background, health, healthBackground, mana, manaLength, manaBackground;
    };

    void fade_(float dt);
    void animateHealth_(float dt, unsigned i);
    void animateMana_(float dt, unsigned i);
    void layout_(unsigned i);
    void fitPlate_(unsigned i);
    static void width_(Talvek::UIResizeHandle& member, float width, float height);
    static void crop_(Talvek::SpriteHandle& bar, float shown);

    std::vector<uint32_t> initiallyVisible_;
    std::vector<Members> members_;
    std::vector<float> healthScale_;
    std::vector<float> manaScale_;
    std::vector<float> healthFrom_;
    std::vector<float> healthTarget_;
    std::vector<float> healthTimer_;
    std::vector<float> lengthFrom_;
    std::vector<float> manaFrom_;
    std::vector<float> manaTarget_;
    std::vector<float> manaCost_;
    std::vector<float> manaTimer_;
    std::vector<Talvek::Vector2> healthFullSize_;
    std::vector<Talvek::Vector2> manaFullSize_;
    std::vector<Talvek::Vector2> plateSize_;   // "UIBarBG" as authored
    std::vector<Talvek::Vector3> healthColour_;
    std::vector<Talvek::Vector3> manaColour_;
    std::vector<Talvek::Vector3> healthOffset_;
    std::vector<Talvek::Vector3> manaOffset_;

    bool visible_ = true;
    float fadeTimer_ = AnimationTime;
    Talvek::Vector2 lastScreenSize_;

    static const bool attributesRegistered_;
};

// A "UIBarFamilyController" component: the system and the component's stable index pointer.
class UIBarFamilyControllerHandle {
public:
    using SystemType = UIBarFamilyControllerSystem;

    UIBarFamilyControllerHandle() = default;
    UIBarFamilyControllerHandle(UIBarFamilyControllerSystem* system, unsigned* component)
        : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }

    // Health as a fraction of full, clamped to 0..1; a new value animates from what the bar
    // shows now, the value already aimed at changes nothing.
    void SetHealth(float fraction);
    // Shows the mana that would remain after a cost (both fractions of full, not clamped)
    // at once, the length segment staying at the mana.
    void PreviewManaCost(float mana, float cost);
    // Mana as a fraction of full (not clamped), animated like health.
    void SetMana(float fraction);
    // The bars' length factors (maximum / base maximum); they resize the bars at once.
    void SetHealthScale(float factor);
    void SetManaScale(float factor);
    float HealthScale() const { return system_->healthScale_[*component_]; }
    float ManaScale() const { return system_->manaScale_[*component_]; }
    // Fades every bar in or out over 0.375 s; asking for the current state changes nothing.
    void Visible(bool shown);
    bool Visible() const { return system_->visible_; }

    float HealthTarget() const { return system_->healthTarget_[*component_]; }
    float ManaTarget() const { return system_->manaTarget_[*component_]; }

private:
    UIBarFamilyControllerSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
