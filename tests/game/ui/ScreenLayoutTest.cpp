// Every screen laid out at each window shape the options offer, checked from the rectangles
// its elements are drawn in: each element inside the window, a screen's panel holding its
// buttons, no two buttons over each other, a sheet opened over the menu covering its buttons
// and a question asked over it showing none of them part-way round its panel,
// the options' tick box shown while unticked and each volume knob on its track with its level
// lit up to it, the menu's sparkles behind every screen and its backdrop reaching every edge
// of the window, the gesture trace behind the pause screen, and the heads-up bars inside their
// plate at any maximum. Each open screen's frame at 1280 x 720 is saved as
// build/artifacts/Screen<name>.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/app/Game.h"
#include "engine/audio/AudioManager.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/world/TransformSystem.h"
#include "game/gestures/GestureManager.h"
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
    // also: a further check of the open family at each shape, at the seam, with the window's pixels.
    template <class Handle>
    void checkScreen(const char* family, const char* frameName, bool holdsButtons = true,
                     const char* over = nullptr,
                     const std::function<void(const Handle&, const Shape&, const std::vector<uint8_t>&)>& also = {}) {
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
            const std::vector<uint8_t> pixels = readWindow(shape);
            if (also) {
                atSeam([&] { also(handle, shape, pixels); });
            }
            if (shape.width == FRAME_SHAPE.width && shape.height == FRAME_SHAPE.height) {
                saveWindow(std::string("Screen") + frameName + ".png", shape, pixels);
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

    // Every button of the family under the screen lies under the screen's panel; with whole
    // false (a question, smaller than the menu it is asked over), every button lies either
    // wholly under the panel or wholly clear of it, so that none shows part-way round it.
    static void checkCovers(const char* under, const ScreenFamilySystem::Member& panel, bool whole = true) {
        Talvek::EntityHandle family = entity(under);
        ScreenFamilyHandle<UIMainMenuFamilyControllerSystem> menu;
        menu = family.Get<decltype(menu)>();
        ASSERT_TRUE(menu.Exists()) << under;
        const Rect cover = drawn(panel.resize);
        for (unsigned m = 0; m < menu.Family()->MembersOf(*menu.Component()); ++m) {
            const ScreenFamilySystem::Member& member = menu.Family()->MemberAt(*menu.Component(), m);
            if ((member.roles & ScreenFamilySystem::Button) != 0 && member.resize.Exists()) {
                const Rect button = drawn(member.resize);
                EXPECT_TRUE(button.inside(cover) || (!whole && !button.overlaps(cover)))
                    << under << " button " << m << " " << button << " shows around the panel " << cover;
            }
        }
    }

    // The window's pixels (RGBA, top row first) a few frames on.
    std::vector<uint8_t> readWindow(const Shape& shape) {
        runFor(0.05f);
        std::vector<uint8_t> pixels;
        Talvek::GraphicsSystem* graphics = Talvek::Game::Instance().GraphicsSystem();
        EXPECT_TRUE(graphics->Device_()->ReadLevel(graphics->BackBufferTarget_(), 0, pixels));
        EXPECT_EQ(pixels.size(), std::size_t(shape.width) * shape.height * 4);
        return pixels;
    }
    void saveWindow(const std::string& name, const Shape& shape) { saveWindow(name, shape, readWindow(shape)); }
    void saveWindow(const std::string& name, const Shape& shape, const std::vector<uint8_t>& pixels) {
        ASSERT_EQ(pixels.size(), std::size_t(shape.width) * shape.height * 4);
        const auto folder = std::filesystem::path(Talvek::Test::DataDir()).parent_path() / "artifacts";
        std::filesystem::create_directories(folder);
        const std::vector<uint8_t> png = Talvek::Test::EncodePng(shape.width, shape.height, 32, pixels);
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }

    // The options' widgets: the tick's box is drawn while full screen is not chosen and holds
    // the tick's place; each knob sits on its track at its value, its whole span on the track,
    // and its level runs on the track from the span's left end to the knob's centre.
    static void checkOptionWidgets(const UIOptionFamilyControllerHandle& options, const Shape& shape,
                                   const std::vector<uint8_t>&) {
        using S = UIOptionFamilyControllerSystem;
        const S& system = *options.Family();
        const unsigned i = *options.Component();
        const auto member = [&](unsigned m) -> const ScreenFamilySystem::Member& { return system.MemberAt(i, m); };
        ASSERT_TRUE(member(S::TickBox).sprite.Exists() && member(S::TickBox).resize.Exists());
        ASSERT_FALSE(system.FullscreenChoice(i));
        EXPECT_EQ(member(S::Tick).sprite.Opacity(), 0.0f) << "no tick while windowed";
        EXPECT_GT(member(S::TickBox).sprite.Opacity(), 0.99f) << "the unticked box is shown";
        EXPECT_TRUE(drawn(member(S::Tick).resize).inside(drawn(member(S::TickBox).resize)))
            << "the tick " << drawn(member(S::Tick).resize) << " outside its box " << drawn(member(S::TickBox).resize);
        const float half = shape.width * 0.5f;
        for (const auto& [knob, track, level, name] :
             {std::tuple{S::MusicKnob, S::MusicTrack, S::MusicLevel, "UIKnobBGM"},
              std::tuple{S::SoundKnob, S::SoundTrack, S::SoundLevel, "UIKnobSFX"}}) {
            SCOPED_TRACE(name);
            UISliderHandle slider;
            slider = entity(name).Get<decltype(slider)>();
            ASSERT_TRUE(slider.Exists());
            ASSERT_TRUE(member(track).resize.Exists() && member(level).resize.Exists());
            const Rect k = drawn(member(knob).resize);
            const Rect t = drawn(member(track).resize);
            const Rect l = drawn(member(level).resize);
            const float left = slider.LeftLimit() * half, right = slider.RightLimit() * half;
            const float centre = 0.5f * (k.left + k.right);
            const float width = k.right - k.left;
            EXPECT_GT(member(track).sprite.Opacity(), 0.99f) << "the track is shown";
            EXPECT_GT(member(level).sprite.Opacity(), 0.99f) << "the level is shown";
            EXPECT_NEAR(centre, left + slider.Value() * (right - left), 1.0f) << "the knob at its value";
            EXPECT_TRUE((Rect{left - width * 0.5f, t.bottom, right + width * 0.5f, t.top}.inside(t, 1.0f)))
                << "the knob's span " << left << ".." << right << " runs off its track " << t;
            EXPECT_TRUE(centre >= t.left && centre <= t.right && 0.5f * (t.bottom + t.top) >= k.bottom &&
                        0.5f * (t.bottom + t.top) <= k.top)
                << "the knob " << k << " off its track " << t;
            EXPECT_NEAR(l.left, left, 1.0f) << "the level starts at the span's left end";
            EXPECT_NEAR(l.right, centre, 1.0f) << "the level reaches the knob";
            EXPECT_TRUE(l.inside(t, 1.0f)) << "the level " << l << " off its track " << t;
        }
    }

    // The menu's backdrop reaches every edge of the window: no pixel of the outermost rows and
    // columns is the cleared black.
    static void checkBackdropReachesTheEdges(const Shape& shape, const std::vector<uint8_t>& pixels) {
        ASSERT_EQ(pixels.size(), std::size_t(shape.width) * shape.height * 4);
        unsigned bare = 0;
        const auto look = [&](int x, int y) {
            const uint8_t* p = &pixels[(std::size_t(y) * shape.width + x) * 4];
            bare += p[0] <= 6 && p[1] <= 6 && p[2] <= 6 ? 1 : 0;
        };
        for (int x = 0; x < shape.width; ++x) {
            look(x, 0);
            look(x, shape.height - 1);
        }
        for (int y = 0; y < shape.height; ++y) {
            look(0, y);
            look(shape.width - 1, y);
        }
        EXPECT_EQ(bare, 0u) << "edge pixels show no backdrop";
    }

    // The menu's sparkles lie behind every member of every screen in the menu's world but the
    // backdrop and its veils, which lie behind them.
    static void checkSparklesBehindTheScreens() {
        ScreenFamilyHandle<UIMainMenuFamilyControllerSystem> menu;
        menu = entity("UIMainMenuFamilyEntity").Get<decltype(menu)>();
        ASSERT_TRUE(menu.Exists());
        const float sparkles = menu.Family()->Sparkles().Depth();
        for (const Talvek::EntitySystem* system : world()->Systems()) {
            const auto* family = dynamic_cast<const ScreenFamilySystem*>(system);
            if (family == nullptr) {
                continue;
            }
            for (auto it = family->ActiveComponentIterator(); it.Valid(); ++it) {
                for (unsigned m = 0; m < family->MembersOf(*it); ++m) {
                    const ScreenFamilySystem::Member& member = family->MemberAt(*it, m);
                    if (!member.resize.Exists()) {
                        continue;
                    }
                    const float z = member.resize.Position().z;
                    const bool backdrop = family == menu.Family() && m == UIMainMenuFamilyControllerSystem::Background;
                    EXPECT_TRUE(backdrop ? z > sparkles : z < sparkles)
                        << "member " << m << " of system " << family->SystemId() << " at depth " << z << ", the sparkles at " << sparkles;
                }
            }
        }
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
    atSeam([] { checkSparklesBehindTheScreens(); });
    using Menu = ScreenFamilyHandle<UIMainMenuFamilyControllerSystem>;
    checkScreen<Menu>("UIMainMenuFamilyEntity", "MainMenu", false, nullptr,
                      [](const Menu&, const Shape& shape, const std::vector<uint8_t>& pixels) {
                          checkBackdropReachesTheEdges(shape, pixels);
                      });
    // Levels part-way along, so that the frame shows them.
    atSeam([] {
        Talvek::AudioManager::Instance().MusicVolume(0.7f);
        Talvek::AudioManager::Instance().SoundVolume(0.35f);
    });
    checkScreen<UIOptionFamilyControllerHandle>("UIOptionFamilyEntity", "Options", true, "UIMainMenuFamilyEntity",
                                                &checkOptionWidgets);
}

TEST_F(ScreenLayoutTest, TheMainMenusPagesAndQuestionsFitEveryWindowShape) {
    start(MENU);
    ASSERT_NE(world(), nullptr);
    runFor(1.0f);
    checkScreen<UICreditsFamilyControllerHandle>("UICreditsFamilyEntity", "Credits", false, "UIMainMenuFamilyEntity");
    checkScreen<UIHowToPlayFamilyControllerHandle>("UIHowToPlayFamilyEntity", "HowToPlay", false,
                                                   "UIMainMenuFamilyEntity");
    // The two questions are asked over the menu's buttons.
    const auto overTheMenu = [](const auto& question, const Shape&, const std::vector<uint8_t>&) {
        checkCovers("UIMainMenuFamilyEntity", question.Family()->MemberAt(*question.Component(), 0), false);
    };
    checkScreen<UISureNewFamilyControllerHandle>("UISureNewFamilyEntity", "SureNew", true, nullptr, overTheMenu);
    checkScreen<UISureQuitFamilyControllerHandle>("UISureQuitFamilyEntity", "SureQuit", true, nullptr, overTheMenu);
}

TEST_F(ScreenLayoutTest, ThePauseScreenFitsEveryWindowShapeOverThePrompts) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    runFor(1.5f);
    checkScreen<UIPauseMenuFamilyControllerHandle>("UIPauseMenuFamilyEntity", "Pause");
    // The pause screen is drawn over every prompt and over the gesture trace the tutor draws
    // (a smaller depth is nearer).
    atSeam([] {
        UIPauseMenuFamilyControllerHandle pause = UIPauseMenuFamilyControllerHandle::Find(world());
        ASSERT_TRUE(pause.Exists());
        float deepest = -1e9f;   // the pause screen's farthest member: its panel
        for (unsigned m = 0; m < pause.Family()->MembersOf(*pause.Component()); ++m) {
            const ScreenFamilySystem::Member& member = pause.Family()->MemberAt(*pause.Component(), m);
            if (member.resize.Exists()) {
                deepest = std::max(deepest, member.resize.Transform().WorldPosition().z);
            }
        }
        for (const char* prompt : {"UITutorialStart", "UITutorialJumpWarning"}) {
            Talvek::TransformHandle transform;
            transform = entity(prompt).Get<decltype(transform)>();
            ASSERT_TRUE(transform.Exists()) << prompt;
            EXPECT_GT(transform.WorldPosition().z, deepest) << prompt << " is drawn over the pause screen";
        }
        const GestureStrokeDisplay& trace = GestureManager::Instance().Display();
        for (const float depth : {GestureStrokeDisplay::LINE_DEPTH, GestureStrokeDisplay::GLOW_DEPTH, trace.Sparkles().Depth()}) {
            EXPECT_GT(depth, deepest) << "the gesture trace at depth " << depth << " is drawn over the pause screen";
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
