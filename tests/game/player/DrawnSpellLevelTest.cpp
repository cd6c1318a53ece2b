// Each spell the player can draw, in the second healthy level as baked from data/: the spell's
// shape is walked over what it is aimed at as the capture records a stroke, and handed to her
// cast as the recogniser hands a recognised stroke over; then the spell's effect is seen in
// the world. A slash across the training post hurts it; a zig-zag ending on the gate's switch
// strikes it and the gate's bars vanish; a triangle around the post roots it; a V moves Layla
// to the ground under its point. Once, the slash goes the whole road from the window: the
// right button down, the cursor walking the line frame by frame, the button up.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/graphics/render/ModelSystem.h"
#include "engine/world/TransformSystem.h"
#include "game/app/StateGame.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/StatusEffectSystem.h"
#include "game/gestures/GestureManager.h"
#include "game/player/LaylaSystem.h"
#include "game/player/PlayerStateContext.h"
#include "game/player/PlayerStates.h"
#include "tests/game/framework/LevelFixture.h"
#include "tests/game/framework/TemporaryHome.h"
#include "tests/game/gestures/GestureStrokes.h"

namespace Quillmoor {
namespace {

using Talvek::Vector2;
using Talvek::Vector3;

constexpr uint8_t SdlRightButton = 3;

struct SpellCase {
    const char* name;
    const char* shape;   // a shape of TestStrokes::StrokeShapes
    const char* target;  // the entity the stroke is aimed at, or null for a ground point
    Vector3 ground;      // the ground point aimed at when there is no target
    Vector2 offset;      // the shape's centre from the aimed point, in shape sizes
};

void PrintTo(const SpellCase& spell, std::ostream* out) { *out << spell.name; }

// The shapes' centres sit so that the part of the stroke that aims lands on the aimed point:
// a line's middle, a zig-zag's last point, a triangle's middle, a V's point.
const std::vector<SpellCase>& Spells() {
    static const std::vector<SpellCase> spells = {{"slash", "line", "DummyWest", {}, {0, 0}},
                                                  {"lightning", "zig-zag", "GateSwitch", {}, {0, 0.75f}},
                                                  {"entangle", "triangle", "DummyWest", {}, {0, 0}},
                                                  {"teleport", "V", nullptr, {4.5f, 0, 3.5f}, {0, 0.5f}}};
    return spells;
}

class DrawnSpellLevelTest : public Test::LevelFixture, public testing::WithParamInterface<SpellCase> {
protected:
    static LaylaHandle layla() {
        LaylaHandle player;
        player = entity("Player").Get<decltype(player)>();
        return player;
    }
    static Vector3 at(const char* name) {
        Talvek::TransformHandle transform;
        transform = entity(name).Get<decltype(transform)>();
        return transform.WorldPosition();
    }
    static float health(const char* name) {
        CombatHandle combat;
        combat = entity(name).Get<decltype(combat)>();
        return combat.Exists() ? combat.Health() : -1.0f;
    }
    // The cursor to a point of the view (-1..1, up), in the window's pixels.
    static void moveTo(const Vector2& view) {
        const Talvek::Vector2 size = Talvek::Game::Instance().Window()->Size();
        Talvek::Test::PushMotion(Talvek::Game::Instance().Window()->Handle(), int((view.x + 1) * 0.5f * size.x),
                                 int((1 - view.y) * 0.5f * size.y));
    }
    static void button(bool down) {
        Talvek::Test::PushButton(Talvek::Game::Instance().Window()->Handle(), SdlRightButton, down);
    }
    // Draws the stroke with the right button, one point a frame, and lets the recogniser finish.
    void draw(const std::vector<Vector2>& stroke) {
        moveTo(stroke.front());
        frame();
        button(true);
        frame();
        for (const Vector2& point : stroke) {
            moveTo(point);
            frame();
        }
        button(false);
        frame();
    }

    struct Aim {
        Vector3 player;   // where she stood
        Vector3 point;    // the world point aimed at
        Vector2 view;     // where it is seen
        float health = 0.0f;   // the target's health before
    };
    static Aim aimAt(const SpellCase& spell) {
        Aim aim;
        layla().Mana(layla().MaxMana());
        aim.player = at("Player");
        aim.point = spell.ground;
        if (spell.target != nullptr) {
            aim.point = at(spell.target) + Vector3(0, 0.5f, 0);
            aim.health = health(spell.target);
        }
        aim.view = viewPoint(aim.point);
        return aim;
    }
    static std::vector<Vector2> strokeFor(const TestStrokes::StrokeShape& shape, const SpellCase& spell, const Aim& aim) {
        TestStrokes::StrokeStyle style;
        style.size = 0.3f;
        style.centre = aim.view + spell.offset * style.size;
        return TestStrokes::MakeStroke(shape, style);
    }
    static void expectEffect(const SpellCase& spell, const Aim& aim) {
        const std::string name = spell.name;
        if (name == "slash") {
            EXPECT_LT(health(spell.target), aim.health) << "the post is cut";
        } else if (name == "lightning") {
            Talvek::ModelHandle bars;
            bars = entity("SwitchGateBars").Get<decltype(bars)>();
            ASSERT_TRUE(bars.Exists());
            EXPECT_EQ(bars.Visible(), 0u) << "the struck switch opens the gate";
        } else if (name == "entangle") {
            StatusEffectHandle status;
            status = entity(spell.target).Get<decltype(status)>();
            ASSERT_TRUE(status.Exists());
            EXPECT_TRUE(status.Has(StatusEffectFlags::Entangle | StatusEffectFlags::InEntangle)) << "the post is rooted";
        } else if (name == "teleport") {
            const Vector3 now = at("Player");
            EXPECT_GT((now - aim.player).Length(), 1.0f) << "she moved";
            EXPECT_NEAR(now.x, aim.point.x, 0.35f);
            EXPECT_NEAR(now.z, aim.point.z, 0.35f);
        }
    }
    void standFree();

    Quillmoor::Test::TemporaryHome home_;
};

// Past her opening run and the tutor's traced slash: she stands free with full mana.
void DrawnSpellLevelTest::standFree() {
    start(StateGame::Worlds[1]);
    ASSERT_NE(world(), nullptr);
    focus();
    ASSERT_TRUE(frameUntil(
        [] {
            return layla().Exists() && layla().State() == PlayerState::Idle && layla().Record().movementFrozen == 0 &&
                   GestureManager::Instance().tutorShape == 0;
        },
        std::chrono::seconds(15)));
    for (int i = 0; i < 30; ++i) {
        frame();
    }
}

TEST_P(DrawnSpellLevelTest, TheCastOfTheRecognisedStrokeDoesWhatItSaysInTheLevel) {
    const SpellCase& spell = GetParam();
    standFree();
    const TestStrokes::StrokeShape* shape = nullptr;
    for (const TestStrokes::StrokeShape& known : TestStrokes::StrokeShapes()) {
        shape = std::string(known.name) == spell.shape ? &known : shape;
    }
    ASSERT_NE(shape, nullptr);

    Aim aim;
    atSeam([&] { aim = aimAt(spell); });
    // The stroke as the capture records it, handed to her cast as the recogniser hands it over.
    const std::vector<Vector2> stroke = strokeFor(*shape, spell, aim);
    atSeam([&] { layla().System()->CastSpell(stroke, *layla().Component(), shape->kind); });
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    atSeam([&] { expectEffect(spell, aim); });
}

// The whole road once, from the window: the right button, the cursor's walk, the recogniser,
// the cast, the cut post.
TEST_F(DrawnSpellLevelTest, ASlashDrawnOnTheWindowCutsThePost) {
    const SpellCase& spell = Spells()[0];
    standFree();
    Aim aim;
    atSeam([&] { aim = aimAt(spell); });
    draw(strokeFor(TestStrokes::StrokeShapes()[0], spell, aim));
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    atSeam([&] { expectEffect(spell, aim); });
}

INSTANTIATE_TEST_SUITE_P(EverySpell, DrawnSpellLevelTest, testing::ValuesIn(Spells()),
                         [](const testing::TestParamInfo<SpellCase>& spell) { return std::string(spell.param.name); });

}  // namespace
}  // namespace Quillmoor
