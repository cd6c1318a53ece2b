// The spirit cursor beside the player in a world built in code, on 1/60 s frames, under a main
// camera looking straight down: the jump of a new spirit onto the ground under the mouse, the
// 1 s glides into and out of its orbit round the player, the UI cursor it shows and hides by
// pause screen, state and letterbox, the native, and the operating system's pointer it hides
// while it lives.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/graphics/render/CameraSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/player/SpiritCursorSystem.h"
#include "game/ui/CinematicSystem.h"
#include "game/ui/UICursorSystem.h"
#include "game/ui/UIPauseMenuFamilyControllerSystem.h"
#include "tests/game/player/InjectedMouse.h"
#include "tests/game/player/LaylaFixture.h"
#include "tests/game/ui/UINatives.h"
#include "tests/support/DesktopView.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector2;
using Talvek::Vector3;

class SpiritCursorSystemTest : public LaylaFixture {
protected:
    static constexpr float HEIGHT = 10.0f;

    void SetUp() override {
        LaylaFixture::SetUp();
        build({0, 0, 0});
    }
    // The player at AT, the camera HEIGHT above her (no transform: the test sets its view), the
    // UI cursor and the spirit, which starts at spiritAt.
    void build(const Vector3& spiritAt, bool pauseShown = false) {
        makePlayer(AT);
        make("Camera", {Record(Talvek::CameraSystem::Id).Set("IsMainCamera", uint32_t(1))});
        Talvek::CameraHandle camera = Talvek::CameraSystem::MainCamera();
        ASSERT_TRUE(camera.Exists());
        // Columns right, up, forward, position: looking down, the screen's up along +z.
        const Talvek::Matrix world(1, 0, 0, AT.x, 0, 0, -1, HEIGHT, 0, 1, 0, AT.z, 0, 0, 0, 1);
        camera.View(world.Inversed());
        camera.Projection(Talvek::Matrix::PerspectiveFOV(Talvek::Degree(90.0f), 1.0f, 1.0f, 100.0f));
        if (pauseShown) {
            make("UIPauseMenu", {transformAt({}), Record(Talvek::ComponentTypeId::UIResize),
                                 Record(Talvek::ComponentTypeId::Sprite).Set("Opacity", 1.0f)});
            make("UIPauseMenuFamilyEntity", {Record(UIPauseMenuFamilyControllerSystem::Id)});
        }
        make("Cinematic", {Record(CinematicSystem::Id)});
        cursor_ = make("UICursor", {transformAt({}), Record(Talvek::ComponentTypeId::UIResize),
                                    Record(Talvek::ComponentTypeId::Sprite).Set("Opacity", 0.0f),
                                    Record(UICursorSystem::Id)});
        spirit_ = make("Spirit", {transformAt(spiritAt), Record(SpiritCursorSystem::Id)});
    }
    SpiritCursorSystem& spirits() const {
        return *static_cast<SpiritCursorSystem*>(world_->SystemByType(SpiritCursorSystem::Id));
    }
    unsigned index() const { return *spirit_.ComponentHandle(SpiritCursorSystem::Id); }
    // Its local position: a root, so its place in the world as this frame left it.
    Vector3 where() const { return handleOf<Talvek::TransformHandle>(spirit_).Position(); }
    UICursorHandle cursor() const { return handleOf<UICursorHandle>(cursor_); }
    float cursorOpacity() const { return handleOf<Talvek::SpriteHandle>(cursor_).Opacity(); }
    void borders(bool shown) {
        static_cast<CinematicSystem*>(world_->SystemByType(CinematicSystem::Id))->ShowBorders(shown);
    }
    // Where the mouse at a screen point meets the ground at her feet.
    static Vector3 ground(const Vector2& screen) {
        const float d = HEIGHT - SpiritCursorSystem::Hover;
        return AT + Vector3(screen.x * d, 0, screen.y * d);
    }
    // The orbit's point at an angle in degrees.
    static Vector3 orbit(float degrees) {
        const float a = degrees * Talvek::Math::PI / 180.0f;
        return AT + Vector3(0.5f * std::cos(a), 0.25f, 0.5f * std::sin(a));
    }
    static void expectNear(const Vector3& got, const Vector3& want) {
        EXPECT_NEAR(got.x, want.x, 2e-3f);
        EXPECT_NEAR(got.y, want.y, 2e-3f);
        EXPECT_NEAR(got.z, want.z, 2e-3f);
    }

    static inline const Vector3 AT{5, 0, 5};
    TestInput::InjectedMouse mouse_;
    Talvek::EntityHandle cursor_;
    Talvek::EntityHandle spirit_;
};

TEST_F(SpiritCursorSystemTest, ItJumpsOntoTheMouseThenGlidesIntoItsOrbitAndBackInOneSecond) {
    mouse_.Frame(0, false, {0.5f, 0});
    frames(1);
    expectNear(where(), ground({0.5f, 0}));   // a new spirit: no glide
    EXPECT_EQ(spirits().State(index()), SpiritCursorSystem::FollowMouse);

    layla().Record().gesturesFrozen = 1;   // as a cinematic freezes her
    frames(30);
    EXPECT_EQ(spirits().State(index()), SpiritCursorSystem::CirclePlayer);
    // Half-way through the eased glide, the orbit's point having turned a quarter.
    const Vector3 from = ground({0.5f, 0});
    expectNear(where(), from + (orbit(90) - from) * 0.5f);
    frames(30);
    expectNear(where(), orbit(180));
    frames(15);
    expectNear(where(), orbit(225));   // half a turn a second, on the circle

    layla().Record().gesturesFrozen = 0;
    mouse_.Frame(0, false, {0, -0.4f});
    frames(15);
    const Vector3 left = orbit(225);
    const float eased = 2.0f * 0.25f * 0.25f;   // the square ease in-out a quarter of the way
    expectNear(where(), left + (ground({0, -0.4f}) - left) * eased);
    frames(45);
    expectNear(where(), ground({0, -0.4f}));
    EXPECT_EQ(spirits().State(index()), SpiritCursorSystem::FollowMouse);
}

TEST_F(SpiritCursorSystemTest, TheUICursorShowsOverThePauseScreenAndOutsideTheLetterboxUnlessItFollowsTheMouse) {
    struct Case {
        const char* what;
        bool pause, deactivated, frozen, borders;
        bool wantShown, wantStill;
    };
    const Case cases[] = {
        {"following the mouse", false, false, false, false, false, false},
        {"following the mouse in a letterbox", false, false, false, true, false, false},
        {"deactivated", false, true, false, false, true, true},
        {"deactivated in a letterbox", false, true, false, true, false, true},
        {"circling her", false, false, true, false, true, false},
        {"circling her in a letterbox", false, false, true, true, false, false},
        {"over the pause screen", true, false, false, false, true, true},
        {"over the pause screen, circling, in a letterbox", true, false, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetWorld();
        build({1, 0, 1}, c.pause);
        cursor().Visible(!c.wantShown);   // start from the other state
        mouse_.Frame(0, false, {0, 0});
        frames(1);
        layla().Record().gesturesFrozen = c.frozen ? 1 : 0;
        if (c.deactivated) {
            spirits().State(index(), SpiritCursorSystem::Deactivated);
        }
        borders(c.borders);
        const Vector3 before = where();
        mouse_.Frame(0, false, {0.3f, 0.3f});
        frames(15);   // a full UI-cursor fade
        EXPECT_EQ(cursor().Visible(), c.wantShown);
        EXPECT_NEAR(cursorOpacity(), c.wantShown ? 1.0f : 0.0f, 1e-4f) << "one fade of 0.25 s, not restarted";
        EXPECT_EQ((where() - before).LengthSquared() == 0.0f, c.wantStill);
    }
}

TEST_F(SpiritCursorSystemTest, TheNativeDeactivatesAndActivatesOnlyWithOneArgument) {
    struct Case {
        const char* what;
        int arguments;   // 0: none; 1: the value; 2: the value and another
        bool isBool, value;
        uint32_t from, want;
    };
    const Case cases[] = {
        {"false deactivates", 1, true, false, 0, 2},
        {"true activates", 1, true, true, 2, 0},
        {"not a bool deactivates", 1, false, true, 0, 2},
        {"no argument changes nothing", 0, true, false, 0, 0},
        {"two arguments change nothing", 2, true, false, 0, 0},
    };
    NativeMachine vm(world_.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spirits().State(index(), c.from);
        CallNative(vm, "SpiritCursorActivate", [&](HSQUIRRELVM v) {
            for (int k = 0; k < c.arguments; ++k) {
                if (c.isBool) {
                    sq_pushbool(v, c.value ? SQTrue : SQFalse);
                } else {
                    sq_pushinteger(v, 1);
                }
            }
        });
        EXPECT_EQ(spirits().State(index()), c.want);
    }
}

TEST(SpiritCursorPointerTest, TheOperatingSystemsPointerIsHiddenWhileTheSystemLives) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                             Quillmoor::ComponentTypeNameTable);
    EXPECT_TRUE(Talvek::Test::CursorShown());
    {
        Talvek::World world(Talvek::GameFactory::WORLD_PHASES, 256);
        Talvek::Test::ConceptBlock block(ConceptOf("Spirit", {Record(Talvek::ComponentTypeId::Transform),
                                                              Record(SpiritCursorSystem::Id)}));
        Talvek::EntityHandle spirit;
        world.CreateEntityImmediate(spirit, block.Root(), Talvek::EntityHandle::None);
        EXPECT_FALSE(Talvek::Test::CursorShown());
        const auto* spirits = static_cast<const SpiritCursorSystem*>(world.SystemByType(SpiritCursorSystem::Id));
        ASSERT_NE(spirits, nullptr);
        EXPECT_FALSE(spirits->SmokeMaterial().Valid()) << "a world without a factory loads no smoke";
        world.Deinit();
        EXPECT_TRUE(Talvek::Test::CursorShown()) << "shown again once the system goes";
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace Quillmoor::Testing
