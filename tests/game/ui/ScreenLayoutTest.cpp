// Every screen laid out at each window shape the options offer, checked from the rectangles
// its elements are drawn in: each element inside the window, a screen's panel holding its
// buttons, no two buttons over each other, and the heads-up bars inside their plate at any
// maximum. Each open screen's frame at 1280 x 720 is saved as build/artifacts/Screen<name>.png.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/Game.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/world/TransformSystem.h"
#include "game/ui/ScreenFamily.h"
#include "game/ui/UIBarFamilyControllerSystem.h"
#include "game/ui/UICreditsFamilyControllerSystem.h"
#include "game/ui/UIHowToPlayFamilyControllerSystem.h"
#include "game/ui/UIMainMenuFamilyControllerSystem.h"
#include "game/ui/UIOptionFamilyControllerSystem.h"
#include "game/ui/UIPauseMenuFamilyControllerSystem.h"
#include "game/ui/UISureNewFamilyControllerSystem.h"
#include "game/ui/UISureQuitFamilyControllerSystem.h"
#include "game/ui/UISureQuitReturnFamilyControllerSystem.h"
#include "game/ui/UISureRestartFamilyControllerSystem.h"
#include "tests/engine/graphics/device/ImageFiles.h"
#include "tests/game/framework/TemporaryHome.h"
#include "tests/game/ui/UILevelFixture.h"
#include "tests/support/TestPaths.h"

namespace Quillmoor {
namespace {

struct Shape {
    int width, height;
};
const Shape SHAPES[] = {{1024, 768}, {1280, 720}, {1280, 1024}, {1600, 900}, {1920, 1080}};
constexpr Shape FRAME_SHAPE = {1280, 720};

// A drawn rectangle in pixels from the window's centre, y up.
struct Rect {
    float left, bottom, right, top;
    bool inside(const Rect& outer, float slack = 0.5f) const {
        return left >= outer.left - slack && right <= outer.right + slack && bottom >= outer.bottom - slack &&
               top <= outer.top + slack;
    }
    bool overlaps(const Rect& other) const {
        return left < other.right && other.left < right && bottom < other.top && other.bottom < top;
    }
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "[" << r.left << ".." << r.right << " x " << r.bottom << ".." << r.top << "]";
}

// Where an element's quad is drawn: its transform's place and scale (a unit quad round it).
Rect drawn(const Talvek::UIResizeHandle& resize) {
    const Talvek::TransformHandle& transform = resize.Transform();
    const Talvek::Vector3 at = transform.WorldPosition();
    const Talvek::Vector3 size = transform.Scale();
    return {at.x - size.x * 0.5f, at.y - size.y * 0.5f, at.x + size.x * 0.5f, at.y + size.y * 0.5f};
}

Rect window(const Shape& shape) {
    return {-shape.width * 0.5f, -shape.height * 0.5f, shape.width * 0.5f, shape.height * 0.5f};
}

class ScreenLayoutTest : public Test::UILevelFixture {
protected:
    // The window takes the shape; the next frames lay the screens out for it.
    void reshape(const Shape& shape) {
        atSeam([&] { Talvek::Game::Instance().Size(Talvek::Vector2(float(shape.width), float(shape.height))); });
        runFor(0.1f);
    }

    // Opens the family found on the entity, lets its fade end and checks it at every shape.
    // holdsButtons: the family's panel (its first member) must hold every button, as a dialog's
    // question and the pause and options panels do; the credits' and how-to-play's sheets
    // have their arrows and Back beside them.
    // over: the family open under this one, whose buttons this one's panel must cover.
    template <class Handle>
    void checkScreen(const char* family, const char* frameName, bool holdsButtons = true,
                     const char* over = nullptr) {
        SCOPED_TRACE(family);
        Handle handle;
        atSeam([&] { handle = ScreenFamily::Member<Handle>(world(), family); });
        ASSERT_TRUE(handle.Exists());
        atSeam([&] { handle.Show(true); });
        runFor(0.7f);
        for (const Shape& shape : SHAPES) {
            reshape(shape);
            atSeam([&] {
                checkMembers(*handle.Family(), *handle.Component(), shape, holdsButtons);
                if (over != nullptr) {
                    checkCovers(over, handle.Family()->MemberAt(*handle.Component(), 0));
                }
            });
            if (shape.width == FRAME_SHAPE.width && shape.height == FRAME_SHAPE.height) {
                saveWindow(std::string("Screen") + frameName + ".png", shape);
            }
        }
        reshape({WIDTH, HEIGHT});
        atSeam([&] { handle.Show(false); });
        runFor(0.7f);
    }

    // The rules that hold for any screen family: every member inside the window or covering
    // it whole (a backdrop), and no button over another.
    static void checkMembers(const ScreenFamilySystem& system, unsigned i, const Shape& shape, bool holdsButtons) {
        SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height));
        std::vector<std::pair<unsigned, Rect>> buttons;
        Rect panel{};
        for (unsigned m = 0; m < system.MembersOf(i); ++m) {
            const ScreenFamilySystem::Member& member = system.MemberAt(i, m);
            if (!member.resize.Exists()) {
                continue;
            }
            const Rect r = drawn(member.resize);
            EXPECT_TRUE(r.inside(window(shape)) || window(shape).inside(r))
                << "member " << m << " " << r << " leaves the window part-way";
            if (m == 0) {
                panel = r;
            } else if ((member.roles & ScreenFamilySystem::Button) != 0) {
                EXPECT_TRUE(!holdsButtons || r.inside(panel)) << "button " << m << " " << r << " sticks out of the panel " << panel;
                for (const auto& [other, placed] : buttons) {
                    EXPECT_FALSE(r.overlaps(placed)) << "buttons " << other << " and " << m << " overlap";
                }
                buttons.emplace_back(m, r);
            }
        }
    }

    // Every button of the family under the screen lies under the screen's panel.
    static void checkCovers(const char* under, const ScreenFamilySystem::Member& panel) {
        Talvek::EntityHandle family = entity(under);
        ScreenFamilyHandle<UIMainMenuFamilyControllerSystem> menu;
        menu = family.Get<decltype(menu)>();
        ASSERT_TRUE(menu.Exists()) << under;
        const Rect cover = drawn(panel.resize);
        for (unsigned m = 0; m < menu.Family()->MembersOf(*menu.Component()); ++m) {
            const ScreenFamilySystem::Member& member = menu.Family()->MemberAt(*menu.Component(), m);
            if ((member.roles & ScreenFamilySystem::Button) != 0 && member.resize.Exists()) {
                EXPECT_TRUE(drawn(member.resize).inside(cover))
                    << under << " button " << m << " " << drawn(member.resize) << " shows around the panel " << cover;
            }
        }
    }

    void saveWindow(const std::string& name, const Shape& shape) {
        runFor(0.05f);
        std::vector<uint8_t> pixels;
        Talvek::GraphicsSystem* graphics = Talvek::Game::Instance().GraphicsSystem();
        ASSERT_TRUE(graphics->Device_()->ReadLevel(graphics->BackBufferTarget_(), 0, pixels));
        ASSERT_EQ(pixels.size(), std::size_t(shape.width) * shape.height * 4);
        const auto folder = std::filesystem::path(Talvek::Test::DataDir()).parent_path() / "artifacts";
        std::filesystem::create_directories(folder);
        const std::vector<uint8_t> png = Talvek::Test::EncodePng(shape.width, shape.height, 32, pixels);
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }

    void openPause() {
        atSeam([] {
            UIPauseMenuFamilyControllerHandle pause = UIPauseMenuFamilyControllerHandle::Find(world());
            ASSERT_TRUE(pause.Exists());
            pause.Show(true);
        });
        runFor(0.7f);
    }

    static constexpr const char* MENU = "Data/Worlds/MainMenu.wld.bin";
    Quillmoor::Test::TemporaryHome home_;
};

// Each test starts its world afresh and checks a few screens, so that none runs long on a
// loaded machine.
TEST_F(ScreenLayoutTest, TheMainMenuAndItsOptionsFitEveryWindowShape) {
    start(MENU);
    ASSERT_NE(world(), nullptr);
    runFor(1.0f);
    checkScreen<ScreenFamilyHandle<UIMainMenuFamilyControllerSystem>>("UIMainMenuFamilyEntity", "MainMenu", false);
    checkScreen<UIOptionFamilyControllerHandle>("UIOptionFamilyEntity", "Options", true, "UIMainMenuFamilyEntity");
}

TEST_F(ScreenLayoutTest, TheMainMenusPagesAndQuestionsFitEveryWindowShape) {
    start(MENU);
    ASSERT_NE(world(), nullptr);
    runFor(1.0f);
    checkScreen<UICreditsFamilyControllerHandle>("UICreditsFamilyEntity", "Credits", false);
    checkScreen<UIHowToPlayFamilyControllerHandle>("UIHowToPlayFamilyEntity", "HowToPlay", false);
    checkScreen<UISureNewFamilyControllerHandle>("UISureNewFamilyEntity", "SureNew");
    checkScreen<UISureQuitFamilyControllerHandle>("UISureQuitFamilyEntity", "SureQuit");
}

TEST_F(ScreenLayoutTest, ThePauseScreenFitsEveryWindowShapeOverThePrompts) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    runFor(1.5f);
    checkScreen<UIPauseMenuFamilyControllerHandle>("UIPauseMenuFamilyEntity", "Pause");
    // The pause screen is drawn over every prompt (a smaller depth is nearer).
    atSeam([] {
        UIPauseMenuFamilyControllerHandle pause = UIPauseMenuFamilyControllerHandle::Find(world());
        ASSERT_TRUE(pause.Exists());
        const float panel = pause.Family()->MemberAt(*pause.Component(), 0).resize.Transform().WorldPosition().z;
        for (const char* prompt : {"UITutorialStart", "UITutorialJumpWarning"}) {
            Talvek::TransformHandle transform;
            transform = entity(prompt).Get<decltype(transform)>();
            ASSERT_TRUE(transform.Exists()) << prompt;
            EXPECT_GT(transform.WorldPosition().z, panel) << prompt << " is drawn over the pause screen";
        }
    });
}

// The pause screen's two questions, each asked over the open pause screen as a player meets it.
TEST_F(ScreenLayoutTest, TheRestartQuestionFitsEveryWindowShape) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    runFor(1.5f);
    openPause();
    checkScreen<UISureRestartFamilyControllerHandle>("UISureRestartFamilyEntity", "SureRestart");
}

TEST_F(ScreenLayoutTest, TheQuitToMenuQuestionFitsEveryWindowShape) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    runFor(1.5f);
    openPause();
    checkScreen<UISureQuitReturnFamilyControllerHandle>("UISureQuitReturnFamilyEntity", "SureQuitReturn");
}

// The bars and their backgrounds stay on the plate at the authored maximum and at a raised one.
TEST_F(ScreenLayoutTest, TheHeadsUpBarsStayInsideTheirPlateAtAnyMaximum) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    runFor(1.5f);
    const char* BARS[] = {"UIHPBar", "UIHPBG", "UIMPBar", "UIMPBarLength", "UIMPBG", "UIAvatar"};
    const auto resizeOf = [](const char* name) {
        Talvek::UIResizeHandle resize;
        resize = entity(name).Get<decltype(resize)>();
        return resize;
    };
    for (float scale : {1.0f, 2.0f}) {
        atSeam([&] {
            UIBarFamilyControllerHandle bar = ScreenFamily::Member<UIBarFamilyControllerHandle>(world(), "UIBarFamilyEntity");
            ASSERT_TRUE(bar.Exists());
            bar.SetHealthScale(scale);
            bar.SetManaScale(scale);
        });
        for (const Shape& shape : SHAPES) {
            SCOPED_TRACE(std::to_string(scale) + " at " + std::to_string(shape.width) + "x" + std::to_string(shape.height));
            reshape(shape);
            atSeam([&] {
                const Rect plate = drawn(resizeOf("UIBarBG"));
                EXPECT_TRUE(plate.inside(window(shape))) << plate;
                for (const char* name : BARS) {
                    const Rect r = drawn(resizeOf(name));
                    EXPECT_TRUE(r.inside(plate)) << name << " " << r << " runs past the plate " << plate;
                }
            });
            if (scale == 2.0f && shape.width == FRAME_SHAPE.width && shape.height == FRAME_SHAPE.height) {
                saveWindow("ScreenHud.png", shape);
            }
        }
    }
}

}  // namespace
}  // namespace Quillmoor
