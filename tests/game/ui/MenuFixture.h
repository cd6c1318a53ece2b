// Screens built in code for the menu tests: pictures and buttons (sprite, UI-resize, UIButton,
// InteractiveUIButton) placed in the UI plane, a keyboard and a mouse the test drives frame by
// frame, and clicks on a named button.
#pragma once

#include <string>
#include <vector>

#include "engine/graphics/ui/UIButtonSystem.h"
#include "game/ui/InteractiveUIButtonSystem.h"
#include "tests/game/player/InjectedMouse.h"
#include "tests/game/player/LaylaFixture.h"
#include "tests/game/ui/UIFixture.h"

namespace Quillmoor::Testing {

class MenuFixture : public UIFixture {
protected:
    static constexpr unsigned Esc = 27;

    // One frame after the inputs take their held state.
    void step() {
        keyboard_.Step();
        mouse_.Frame(1, leftDown_, cursor_);
        frame(DT * Talvek::Game::Instance().TimeMultiplier());
    }
    // Frames for that many seconds of real time.
    void wait(float seconds) {
        const int frames = static_cast<int>(seconds / DT + 0.5f);
        for (int n = 0; n < frames; ++n) {
            step();
        }
    }
    void press(unsigned key) {
        keyboard_.Hold(key, true);
        step();
        keyboard_.Hold(key, false);
        step();
    }
    // The cursor moves onto the button, the left button goes down and comes up there.
    void click(const char* button) {
        cursor_ = centre(button);
        step();
        leftDown_ = true;
        step();
        leftDown_ = false;
        step();
    }
    Talvek::Vector2 centre(const char* name) {
        const Talvek::Vector3 p = resizeOf(name).Position();
        return {p.x, p.y};
    }

    // A panel picture, clear until its family fades it in.
    Talvek::EntityHandle panel(const std::string& name, const Talvek::Vector3& at, float opacity = 0.0f) {
        return picture(name, at, {0.3f, 0.2f}, {}, {1, 1, 1}, opacity);
    }
    // A button with its three looks ("" for none pressed).
    Talvek::EntityHandle button(const std::string& name, const Talvek::Vector3& at, float opacity = 0.0f,
                                const std::string& pressed = "Materials/Pressed.mat.bin") {
        Record interactive(InteractiveUIButtonSystem::Id);
        interactive.Set("RollOutMaterial", Talvek::FixedString("Materials/Out.mat.bin"))
            .Set("RollOverMaterial", Talvek::FixedString("Materials/Over.mat.bin"))
            .Set("PressedMaterial", Talvek::FixedString(pressed));
        return picture(name, at, {0.05f, 0.04f}, {Record(Talvek::ComponentTypeId::UIButton), interactive}, {1, 1, 1},
                       opacity);
    }
    bool enabled(const char* name) { return of<Talvek::UIButtonHandle>(name).Enabled(); }
    unsigned look(const char* name) { return spriteOf(name).CurrentMaterial(); }
    float opacity(const char* name) { return spriteOf(name).Opacity(); }

    TestInput::InjectedKeyboard keyboard_;
    TestInput::InjectedMouse mouse_;
    Talvek::Vector2 cursor_{5, 5};   // off every button
    bool leftDown_ = false;
};

}  // namespace Quillmoor::Testing
