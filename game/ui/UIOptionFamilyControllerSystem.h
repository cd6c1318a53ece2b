// The entity system of component type "UIOptionFamilyController": the options screen over the
// main menu or the pause screen. Arrows step through the display's resolutions (no wrap),
// "UIApply" applies the one shown, "UITick" switches full screen, two slider knobs set the
// music and sound volumes (heard while dragged, stored when let go; each knob lies on a track
// lit up to it) and "UIOptionBack" closes it. The tick's box shows whether or not it is ticked. Whatever touches the window or the settings file runs on the main thread at the
// next handshake, and the settings file is written at once. Horizontal places and the slider
// spans follow the window's shape. Without any display resolution the text shows the window
// size and the arrows and Apply stay off.
// Threads: the update thread; the deferred calls on the main thread.
#pragma once

#include <string>
#include <vector>

#include "engine/foundation/math/Vector2.h"
#include "engine/graphics/ui/BitmapTextSystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/ui/ScreenFamilySystem.h"
#include "game/ui/UISliderSystem.h"

namespace Quillmoor {

class UIOptionFamilyControllerSystem : public ScreenFamilySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::UIOptionFamilyController;
    // The tick's box, the knobs' tracks and their levels fade with the screen; each level runs
    // along its track from the left limit to the knob's centre.
    enum : unsigned {
        Background,
        Apply,
        Back,
        Tick,
        Left,
        Right,
        MusicKnob,
        SoundKnob,
        TickBox,
        MusicTrack,
        MusicLevel,
        SoundTrack,
        SoundLevel,
        MemberCount
    };

    static EntitySystem* Create();
    unsigned SystemId() const override { return Id; }
    // Takes the display's resolutions (neighbouring repeats dropped); the update in phase 2.
    bool PostInit() override;
    void InitComponent(unsigned* component) override;
    // Phase 2: a new window size relays the screens out; then only the first component with
    // a fade running moves.
    void Update(float dt) override;
    // The standard show, and the screen's contents made current: the tick, the knobs from the
    // heard volumes, the layout and the resolution of the window.
    void Show(unsigned i, bool open) override;

    // "1280x720".
    static std::string ResolutionText(const Talvek::Vector2& size);
    const std::vector<Talvek::Vector2>& Resolutions() const { return resolutions_; }
    // Replaces the list (tests; a display that changed).
    void Resolutions(const std::vector<Talvek::Vector2>& list) { resolutions_ = list; }
    unsigned ResolutionIndex(unsigned i) const { return resolutionIndex_[i]; }
    bool FullscreenChoice(unsigned i) const { return fullscreenChoice_[i] != 0; }

    // The main thread's side of the three deferred changes; they touch no screen, which may
    // be gone with its world by then.
    static void ApplyResolution(void* record);
    static void ApplyFullscreen(void* record);
    static void StoreVolume(void* record);

protected:
    void declareColumns_() override;

private:
    void back_(unsigned i) { Show(i, false); }
    void previous_(unsigned i);
    void next_(unsigned i);
    void apply_(unsigned i);
    void tick_(unsigned i);
    void previewMusic_(unsigned i);
    void previewSound_(unsigned i);
    void storeMusic_(unsigned i);
    void storeSound_(unsigned i);
    void layout_(unsigned i);
    // Lays each knob's level from its slider's left limit to the knob's centre.
    void placeLevels_(unsigned i);
    void showText_(unsigned i);
    // Centres the resolution text between the two arrows, in the UI camera's pixels.
    void placeText_(unsigned i);
    void enable_(unsigned i);
    void store_(bool music, float value);
    template <class Record>
    Record* record_();

    std::vector<uint8_t> fullscreenChoice_;
    std::vector<uint32_t> resolutionIndex_;
    std::vector<Talvek::Vector2> musicRange_;
    std::vector<Talvek::Vector2> soundRange_;
    std::vector<Talvek::BitmapTextHandle> text_;
    std::vector<Talvek::TransformHandle> textTransform_;
    std::vector<UISliderHandle> musicSlider_;
    std::vector<UISliderHandle> soundSlider_;
    std::vector<Talvek::Vector2> resolutions_;
    Talvek::Vector2 lastSize_;
};

using UIOptionFamilyControllerHandle = ScreenFamilyHandle<UIOptionFamilyControllerSystem>;

}  // namespace Quillmoor
