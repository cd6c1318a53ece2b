// What the boss banner and the tutorial prompt share: one UI picture (sprite and UI-resize)
// per component that a script names, faded in while it rises 0.15 into its rest place and
// faded out later. The scripts always write the slot of component index 0, the first one
// created. A fade time of 0 or less shows or hides the picture at once. A slot whose picture
// was never set does nothing.
// Threads: the update thread; nothing locks.
#pragma once

#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/graphics/ui/SpriteSystem.h"
#include "engine/graphics/ui/UIResizeSystem.h"
#include "engine/world/EntitySystem.h"

namespace Quillmoor {

class UIPictureSlotSystem : public Talvek::EntitySystem {
public:
    static constexpr float SlideDistance = 0.15f;
    static inline const float defaultFadeTime_ = 1.0f;

    [[nodiscard]] bool Init() override;
    // The fade starts at 0 (and the banner's hold already over).
    void InitComponent(unsigned* component) override;

    // The slot the natives write (component index 0), or false when there is none.
    bool HasSlot() const { return ComponentCount() > 0; }
    const Talvek::SpriteHandle& Sprite(unsigned i) const { return sprite_[i]; }
    float FadeTimer(unsigned i) const { return fadeTimer_[i]; }

protected:
    // Puts the picture of the entity into the slot with its fade time, its current UI place
    // as the rest place, and the fade at 0.
    void fill_(unsigned i, const Talvek::EntityHandle& picture, float fadeTime);
    // A slot filled without a fade time shows its picture in place at once.
    void showAtOnce_(unsigned i);
    bool hasPicture_(unsigned i) const { return sprite_[i].Exists() || resize_[i].Exists(); }
    void fadeIn_(float dt, unsigned i);
    void fadeOut_(float dt, unsigned i);
    bool fadedIn_(unsigned i) const { return fadeTimer_[i] >= fadeTime_[i]; }
    virtual void initSlot_(unsigned i) { (void)i; }

    std::vector<Talvek::SpriteHandle> sprite_;
    std::vector<Talvek::UIResizeHandle> resize_;
    std::vector<float> fadeTime_;
    std::vector<float> fadeTimer_;
    std::vector<Talvek::Vector3> restPosition_;
};

}  // namespace Quillmoor
