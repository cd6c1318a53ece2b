/*
 * Drives the options screen: a list of window sizes, a fullscreen tick and two volume sliders, all
 * sliding and fading together. Show resets the controls from the game's present settings, and
 * Update runs the fade from fadeTimer_ and enables the buttons when an opening ends. Button
 * handlers only change columns or preview a volume; size, fullscreen and stored volumes travel as
 * small records through deferred calls on the sync point, where the static functions at the end
 * apply them and save the settings. Placement starts from each member's resting place and the
 * window's shape, so a resize can repeat it freely.
 */
#include "game/ui/UIOptionFamilyControllerSystem.h"

#include <algorithm>
#include <cstdio>

#include "engine/audio/AudioManager.h"
#include "engine/app/Game.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Interpolation.h"
#include "engine/foundation/math/Math.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/world/GameFactory.h"
#include "game/framework/UserSettings.h"
#include "game/ui/ScreenFamily.h"

using Talvek::Vector2;
using Talvek::Vector3;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar registrar(UIOptionFamilyControllerSystem::Id, &UIOptionFamilyControllerSystem::Create);

using S = UIOptionFamilyControllerSystem;
constexpr unsigned Control = ScreenFamilySystem::Moves | ScreenFamilySystem::Fades | ScreenFamilySystem::Button;
// The members enable_ goes through; each of them is created with the Control flags in
// InitComponent.
constexpr unsigned Buttons[] = {S::Tick, S::Apply, S::Left, S::Right, S::MusicKnob, S::SoundKnob, S::Back};

// Carries the chosen size to ApplyResolution. The three record types live in memory from record_,
// which runs no constructor, so they should stay plain data and be filled before they are queued.
struct ResolutionRecord {
    Vector2 size;
};
struct FullscreenRecord {
    bool on;
};
struct VolumeRecord {
    bool music;
    float value;
};

// Compares the squared distance with the tolerance, so sizes that differ by a rounding error count
// as equal.
bool sameSize(const Vector2& a, const Vector2& b) {
    const Vector2 d = a - b;
    return d.x * d.x + d.y * d.y < Talvek::Math::EPSILON;
}

// The settings written now, when the game has a settings file.
void saveSettings() {
    if (!SettingsFilePath.empty()) {
        Talvek::Game::Instance().SaveSettings(SettingsFilePath);
    }
}
}  // namespace

Talvek::EntitySystem* UIOptionFamilyControllerSystem::Create() { return new UIOptionFamilyControllerSystem; }

void UIOptionFamilyControllerSystem::declareColumns_() {
    RegisterColumn<nullptr>(fullscreenChoice_);
    RegisterColumn<nullptr>(resolutionIndex_);
    RegisterColumn<nullptr>(musicRange_);
    RegisterColumn<nullptr>(soundRange_);
    RegisterColumn<nullptr>(text_);
    RegisterColumn<nullptr>(textTransform_);
    RegisterColumn<nullptr>(musicSlider_);
    RegisterColumn<nullptr>(soundSlider_);
}

bool UIOptionFamilyControllerSystem::PostInit() {
    // The list is rebuilt from nothing. If there is no graphics system it stays empty, which the
    // rest of the class reads as "no choice of size".
    resolutions_.clear();
    if (Talvek::GraphicsSystem* graphics = Talvek::Game::Instance().GraphicsSystem()) {
        std::vector<Vector2> modes;
        graphics->DisplayResolutions(modes);
        for (const Vector2& mode : modes) {
            // Drops repeats that follow each other: 800x600, 800x600, 1024x768 becomes two
            // entries. Equal sizes further apart would both stay.
            if (resolutions_.empty() || !sameSize(resolutions_.back(), mode)) {
                resolutions_.push_back(mode);
            }
        }
    }
    // Recorded here so that the first Update lays the screen out again only if the window has
    // changed since.
    lastSize_ = Talvek::Game::Instance().Size();
    return ScreenFamilySystem::PostInit();
}

void UIOptionFamilyControllerSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    Talvek::World* world = World();
    text_[i] = ScreenFamily::Member<Talvek::BitmapTextHandle>(world, "UIResText");
    textTransform_[i] = ScreenFamily::Member<Talvek::TransformHandle>(world, "UIResText");
    // The fade below places and shades the members itself.
    initMembers_(i, {{"UIOptionBG", 0}, {"UIApply", Control}, {"UIOptionBack", Control}, {"UITick", Control},
                     {"UIOptionLeft", Control}, {"UIOptionRight", Control}, {"UIKnobBGM", Control},
                     {"UIKnobSFX", Control}, {"UITickBox", Panel}, {"UIKnobBGMTrack", Panel},
                     {"UIKnobBGMLevel", Panel}, {"UIKnobSFXTrack", Panel}, {"UIKnobSFXLevel", Panel}});
    onRelease_<S, &S::back_>(i, Back);
    onRelease_<S, &S::previous_>(i, Left);
    onRelease_<S, &S::next_>(i, Right);
    onRelease_<S, &S::apply_>(i, Apply);
    onRelease_<S, &S::tick_>(i, Tick);
    if (InteractiveUIButtonHandle& knob = members_[i][MusicKnob].button; knob.Exists()) {
        // A press listener only previews the volume; the release handlers bound below are what
        // store it.
        knob.AddPressListener(bind_<S, &S::previewMusic_>(i));
    }
    if (InteractiveUIButtonHandle& knob = members_[i][SoundKnob].button; knob.Exists()) {
        knob.AddPressListener(bind_<S, &S::previewSound_>(i));
    }
    onRelease_<S, &S::storeMusic_>(i, MusicKnob);
    onRelease_<S, &S::storeSound_>(i, SoundKnob);
    musicSlider_[i] = ScreenFamily::Member<UISliderHandle>(world, "UIKnobBGM");
    soundSlider_[i] = ScreenFamily::Member<UISliderHandle>(world, "UIKnobSFX");
    if (musicSlider_[i].Exists()) {
        // The limits as the world data gives them, kept because layout_ overwrites the slider's
        // own limits with scaled ones. The same holds for the sound slider.
        musicRange_[i] = Vector2(musicSlider_[i].LeftLimit(), musicSlider_[i].RightLimit());
    }
    if (soundSlider_[i].Exists()) {
        soundRange_[i] = Vector2(soundSlider_[i].LeftLimit(), soundSlider_[i].RightLimit());
    }
    if (text_[i].Exists()) {
        text_[i].SuppressRender(1);
    }
}

std::string UIOptionFamilyControllerSystem::ResolutionText(const Vector2& size) {
    char text[64];
    // The %g format leaves out a needless fraction, so 1280 by 720 reads "1280x720".
    std::snprintf(text, sizeof text, "%gx%g", static_cast<double>(size.x), static_cast<double>(size.y));
    return text;
}

void UIOptionFamilyControllerSystem::showText_(unsigned i) {
    if (!text_[i].Exists()) {
        return;
    }
    // An empty list must not be indexed; the window's own size is shown instead.
    const Vector2 shown = resolutions_.empty() ? Talvek::Game::Instance().Size() : resolutions_[resolutionIndex_[i]];
    text_[i].Text(Talvek::FixedString(ResolutionText(shown)));
    text_[i].SuppressRender(0);
    placeText_(i);
}

// The arrows move with the window's shape; the text, laid out in pixels, follows them.
void UIOptionFamilyControllerSystem::placeText_(unsigned i) {
    const Member& left = members_[i][Left];
    const Member& right = members_[i][Right];
    if (!textTransform_[i].Exists() || !left.resize.Exists() || !right.resize.Exists()) {
        return;   // the text keeps the place its data gives it
    }
    // From the arrows' resting places (the fade slides them), x kept to the window's shape.
    const Vector2 size = Talvek::Game::Instance().Size();
    const float r = ScreenFamily::AspectFactor();
    Vector3 at = textTransform_[i].Position();
    // The average of the two arrows is in half-widths and is turned into pixels. Arrows at 0.2 and
    // 0.6 with r = 1 in a window 1600 wide give 0.4 * 800 = 320.
    at.x = 0.5f * (left.base.x + right.base.x) * r * 0.5f * size.x;
    at.y = 0.5f * (left.base.y + right.base.y) * 0.5f * size.y;
    textTransform_[i].Position(at);
}

// Without resolutions there is nothing to step through or apply.
void UIOptionFamilyControllerSystem::enable_(unsigned i) {
    for (unsigned member : Buttons) {
        InteractiveUIButtonHandle& button = members_[i][member].button;
        if (button.Exists()) {
            // With an empty list the tick, both knobs and the back button still work, while the
            // arrows and Apply are switched off.
            button.Enabled(!resolutions_.empty() || (member != Left && member != Right && member != Apply));
        }
    }
}

// Fits the screen to the window's shape. It runs from Show and again for each active component
// when the window size changes, and starts from stored ranges and bases so that repeated calls
// give the same result.
void UIOptionFamilyControllerSystem::layout_(unsigned i) {
    const float r = ScreenFamily::AspectFactor();
    Talvek::AudioManager& audio = Talvek::AudioManager::Instance();
    if (musicSlider_[i].Exists()) {
        musicSlider_[i].LeftLimit(musicRange_[i].x * r);
        musicSlider_[i].RightLimit(musicRange_[i].y * r);
        // The volume is read back from the audio manager after the limits are set, so the slider
        // shows the volume in force within the new range.
        musicSlider_[i].Value(audio.MusicVolume());
    }
    if (soundSlider_[i].Exists()) {
        soundSlider_[i].LeftLimit(soundRange_[i].x * r);
        soundSlider_[i].RightLimit(soundRange_[i].y * r);
        soundSlider_[i].Value(audio.SoundVolume());
    }
    // Only x is changed, which leaves the vertical slide of a running fade alone. The knobs are
    // not in this list because their x stands for the volume.
    for (unsigned member : {Left, Right, Tick, TickBox, MusicTrack, SoundTrack}) {
        Member& m = members_[i][member];
        if (m.resize.Exists()) {
            Vector3 at = m.resize.Position();
            at.x = m.base.x * r;
            m.resize.Position(at);
        }
    }
    // The level bars come after the sliders, since they are measured from the slider's left limit
    // to the knob.
    placeLevels_(i);
    placeText_(i);
}

void UIOptionFamilyControllerSystem::placeLevels_(unsigned i) {
    const Vector2 size = Talvek::Game::Instance().Size();
    // The height is a divisor below, so a window without height leaves the bars where they are.
    if (size.y <= 0.0f) {
        return;
    }
    const auto place = [&](unsigned knob, unsigned level, const UISliderHandle& slider) {
        const Member& k = members_[i][knob];
        Member& l = members_[i][level];
        if (!k.resize.Exists() || !l.resize.Exists() || !slider.Exists()) {
            return;
        }
        // Places run in half-widths across, sizes in window heights.
        const float left = slider.LeftLimit();
        const Vector3 at = k.resize.Position();
        // A knob left of the limit gives an empty bar, not one of negative width.
        const float right = std::max(at.x, left);
        l.resize.Position(Vector3(0.5f * (left + right), at.y, l.base.z));
        // Half-widths become window heights. In a 1600 by 800 window, a bar from -0.2 to 0.2 is
        // centred on 0 and 0.4 * 800 / 800 = 0.4 wide.
        l.resize.Size(Vector2((right - left) * 0.5f * size.x / size.y, l.resize.Size().y));
    };
    place(MusicKnob, MusicLevel, musicSlider_[i]);
    place(SoundKnob, SoundLevel, soundSlider_[i]);
}

void UIOptionFamilyControllerSystem::Show(unsigned i, bool open) {
    ScreenFamilySystem::Show(i, open);
    Talvek::Game& game = Talvek::Game::Instance();
    // The choice is taken from the game on opening and on closing alike, so the tick starts from
    // the real window mode.
    fullscreenChoice_[i] = game.Fullscreen() ? 1 : 0;
    if (Member& tick = members_[i][Tick]; tick.sprite.Exists()) {
        tick.sprite.Opacity(fullscreenChoice_[i] != 0 ? 1.0f : 0.0f);
    }
    if (text_[i].Exists()) {
        // The text takes no part in the fade, so it is hidden in both directions; Update shows it
        // again when an opening has finished.
        text_[i].SuppressRender(1);
    }
    layout_(i);
    // Selects the entry that matches the window. If none does, the index keeps its earlier value.
    for (unsigned n = 0; n < resolutions_.size(); ++n) {
        if (sameSize(resolutions_[n], game.Size())) {
            resolutionIndex_[i] = n;
            break;
        }
    }
}

void UIOptionFamilyControllerSystem::Update(float) {
    const Vector2 size = Talvek::Game::Instance().Size();
    // The last size is shared by the system, so one change lays out all active components once,
    // whether or not they are fading.
    if (!sameSize(size, lastSize_)) {
        lastSize_ = size;
        for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
            layout_(*it);
        }
    }
    // The fade counts the game's frame time and ignores the step passed to Update.
    const float dt = Talvek::Game::Instance().FrameTime();
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        float t = fadeTimer_[i];
        // A timer at 0 means the component is at rest. Its members are then left alone here, and
        // the knobs are free to be dragged.
        if (t <= 0.0f) {
            continue;
        }
        const bool open = open_[i] != 0;
        t -= dt;
        if (t <= 0.0f) {
            // Controls and text come on only at the end of an opening, so nothing can be changed
            // while the screen is still sliding in.
            if (open) {
                enable_(i);
                showText_(i);
            }
            t = 0.0f;
        }
        fadeTimer_[i] = t;
        // The factor 2 maps a timer running from 0.5 to 0 onto the whole fade. At 0.125 left, an
        // opening screen has opacity 0.75 and a closing one 0.25.
        const float e = Talvek::Interpolation::EaseSquareInOut(open ? 2.0f * t : 1.0f - 2.0f * t);
        const float slide = -SlideDepth * e;
        const float opacity = open ? 1.0f - 2.0f * t : 2.0f * t;
        const float r = ScreenFamily::AspectFactor();
        const bool tick = fullscreenChoice_[i] != 0;
        for (unsigned member = 0; member < MemberCount; ++member) {
            Member& m = members_[i][member];
            // An unticked mark was given opacity 0 in Show; fading it with the rest would make it
            // appear in an empty box.
            if (member == Tick && !tick) {
                continue;
            }
            if (m.resize.Exists()) {
                const Vector3 current = m.resize.Position();
                if (member == MusicLevel || member == SoundLevel) {
                    // placed from its knob below
                } else if (member == MusicKnob || member == SoundKnob) {
                    // The knob keeps its current x, which holds the volume, and only its height
                    // follows the slide.
                    m.resize.Position(Vector3(current.x, m.base.y + slide, current.z));
                } else if (member == Left || member == Right || member == Tick || member == TickBox ||
                           member == MusicTrack || member == SoundTrack) {
                    m.resize.Position(Vector3(m.base.x * r, m.base.y + slide, m.base.z));
                } else {
                    m.resize.Position(m.base + Vector3(0.0f, slide, 0.0f));
                }
            }
            if (m.sprite.Exists()) {
                m.sprite.Opacity(opacity);
            }
        }
        // The bars copy the height of their knobs, so they are placed after the loop has moved
        // those.
        placeLevels_(i);
        if (!open && members_[i][Back].sprite.Exists()) {
            members_[i][Back].sprite.CurrentMaterial(0);
        }
        // If several components fade, the first one found runs to its end while the timers of the
        // others stand still.
        return;   // one component per frame
    }
}

void UIOptionFamilyControllerSystem::previous_(unsigned i) {
    if (resolutionIndex_[i] > 0) {
        --resolutionIndex_[i];
    }
    showText_(i);
}

void UIOptionFamilyControllerSystem::next_(unsigned i) {
    // Adding 1 to the index, not subtracting 1 from the size, keeps the test right for an empty
    // list, where size() - 1 would wrap.
    if (resolutionIndex_[i] + 1 < resolutions_.size()) {
        ++resolutionIndex_[i];
    }
    showText_(i);
}

template <class Record>
Record* UIOptionFamilyControllerSystem::record_() {
    // The memory comes from the frame allocator and is not freed here. A null result means the
    // change is dropped, and each caller tests for it before queueing.
    void* memory = Talvek::Game::Instance().SyncPoint().FrameAllocator().Allocate(sizeof(Record));
    if (memory == nullptr) {
        Talvek::Log::Warning("Options: no room for the change this frame; it is dropped");
    }
    return static_cast<Record*>(memory);
}

void UIOptionFamilyControllerSystem::apply_(unsigned i) {
    // Leaves early when there is nothing to choose from or the chosen size is already in use, so
    // neither a resize nor a save is queued.
    if (resolutions_.empty() || sameSize(resolutions_[resolutionIndex_[i]], Talvek::Game::Instance().Size())) {
        return;
    }
    if (ResolutionRecord* record = record_<ResolutionRecord>()) {
        record->size = resolutions_[resolutionIndex_[i]];
        Talvek::Game::Instance().SyncPoint().AddDeferredCall(
            Talvek::SyncPoint::Function::FromFunction<&S::ApplyResolution>(), record, 0);
    }
}

void UIOptionFamilyControllerSystem::tick_(unsigned i) {
    // The tick changes at once on screen; the window itself follows when the deferred call runs.
    fullscreenChoice_[i] = fullscreenChoice_[i] != 0 ? 0 : 1;
    if (Member& tick = members_[i][Tick]; tick.sprite.Exists()) {
        tick.sprite.Opacity(fullscreenChoice_[i] != 0 ? 1.0f : 0.0f);
    }
    if (FullscreenRecord* record = record_<FullscreenRecord>()) {
        record->on = fullscreenChoice_[i] != 0;
        Talvek::Game::Instance().SyncPoint().AddDeferredCall(
            Talvek::SyncPoint::Function::FromFunction<&S::ApplyFullscreen>(), record, 0);
    }
}

void UIOptionFamilyControllerSystem::previewMusic_(unsigned i) {
    if (musicSlider_[i].Exists()) {
        // The new volume is heard directly while the knob is held, and the bar follows it. No
        // settings are written until the release.
        Talvek::AudioManager::Instance().MusicVolume(musicSlider_[i].Value());
        placeLevels_(i);
    }
}

void UIOptionFamilyControllerSystem::previewSound_(unsigned i) {
    if (soundSlider_[i].Exists()) {
        Talvek::AudioManager::Instance().SoundVolume(soundSlider_[i].Value());
        placeLevels_(i);
    }
}

void UIOptionFamilyControllerSystem::storeMusic_(unsigned i) {
    if (musicSlider_[i].Exists()) {
        // The flag picks the volume that is kept: true for music, and false for sound in the
        // function below.
        store_(true, musicSlider_[i].Value());
    }
}

void UIOptionFamilyControllerSystem::storeSound_(unsigned i) {
    if (soundSlider_[i].Exists()) {
        store_(false, soundSlider_[i].Value());
    }
}

void UIOptionFamilyControllerSystem::store_(bool music, float value) {
    if (VolumeRecord* record = record_<VolumeRecord>()) {
        *record = VolumeRecord{music, value};
        Talvek::Game::Instance().SyncPoint().AddDeferredCall(
            Talvek::SyncPoint::Function::FromFunction<&S::StoreVolume>(), record, 0);
    }
}

// The new size relays the screen out at the next update (its columns belong to that thread).
void UIOptionFamilyControllerSystem::ApplyResolution(void* record) {
    Talvek::Game::Instance().Size(static_cast<ResolutionRecord*>(record)->size);
    saveSettings();
}

void UIOptionFamilyControllerSystem::ApplyFullscreen(void* record) {
    Talvek::Game::Instance().Fullscreen(static_cast<FullscreenRecord*>(record)->on);
    saveSettings();
}

void UIOptionFamilyControllerSystem::StoreVolume(void* record) {
    const VolumeRecord& volume = *static_cast<VolumeRecord*>(record);
    // The value is handed over before the save, so that the settings are written after the change.
    VolumeStore::Keep(volume.music, volume.value);
    saveSettings();
}

}  // namespace Quillmoor
