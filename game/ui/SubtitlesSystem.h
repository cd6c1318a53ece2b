// The entity system of component type "Subtitles": one line of text at a time on the
// component's own bitmap text, with the backdrop "UISubtitlesOverlay" (or the entity's own
// sprite), each line fading in over 0.5 s, held, and fading out so that it is gone at its
// display time. A new line first fades the shown one out. Natives: "SubtitlesShow",
// "SubtitlesClear" (FadeNatives.cpp). Update in phase 3.
// Threads: the update thread; nothing locks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/ui/BitmapTextSystem.h"
#include "engine/graphics/ui/SpriteSystem.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class SubtitlesSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Subtitles;
    static constexpr float LineFadeTime = 0.5f;
    static constexpr std::size_t MaxLine = 255;

    static inline const float defaultDuration_ = 5.0f;
    static inline const uint8_t defaultFadingOut_ = 1;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;
    // Takes the entity's text and the backdrop.
    void AwakeComponent(unsigned* component) override;

    // Phase 3: the fade-out of the old line, or the current line's fade-in and its end.
    void Update(float dt);

    // Queues a line for its duration (0 or less: until the next line); a line showing fades
    // out first. The empty text clears.
    void Show(unsigned i, const std::string& text, float duration);

    float Opacity(unsigned i) const { return subtitleOpacity_[i]; }

private:
    void opacity_(unsigned i, float opacity);

    std::vector<Talvek::BitmapTextHandle> text_;
    std::vector<Talvek::SpriteHandle> overlay_;
    std::vector<float> subtitleTime_;
    std::vector<float> subtitleOpacity_;
    std::vector<float> subtitleFadeFrom_;
    std::vector<float> subtitleDuration_;
    std::vector<uint8_t> fadingOut_;
    std::vector<std::string> pendingText_;
};

}  // namespace Quillmoor
