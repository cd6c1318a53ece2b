// Layla's staff combo in the demo level through the game: standing by the west training dummy
// with the mouse over it, four left clicks on the game's window swing the four light swings
// of the combo with their clips and sounds, each landing: the counter reads "^h4 HIT" and the dummy has
// lost their damage; with Ctrl held the next click swings the heavy swing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/foundation/math/Vector4.h"
#include "engine/foundation/os/Mouse.h"
#include "engine/animation/AnimTree.h"
#include "engine/animation/AnimTreeSystem.h"
#include "engine/animation/AnimTreeTransitionNode.h"
#include "engine/audio/SoundEmitterSystem.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/ui/BitmapTextSystem.h"
#include "engine/world/TransformSystem.h"
#include "game/combat/CombatSystem.h"
#include "game/player/LaylaSystem.h"
#include "game/player/PlayerStates.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

using std::chrono::seconds;
using Talvek::Vector3;

constexpr uint8_t SdlLeftButton = 1;

class MeleeComboScenarioTest : public Test::LevelFixture {
protected:
    static LaylaHandle layla() {
        LaylaHandle handle = entity("Player").Get<LaylaHandle>();
        return handle;
    }
    static MeleeComboController& combo() { return layla().Record().combo; }
    static CombatHandle combatOf(const char* name) {
        CombatHandle handle = entity(name).Get<CombatHandle>();
        return handle;
    }
    static Vector3 at(const char* name) {
        Talvek::TransformHandle transform = entity(name).Get<Talvek::TransformHandle>();
        return transform.WorldPosition();
    }
    // The main camera's normalised screen point of a world point.
    static Talvek::Vector2 screenOf(const Vector3& p) {
        const Talvek::CameraHandle camera = Talvek::CameraSystem::MainCamera();
        Talvek::Vector4 v(p.x, p.y, p.z, 1.0f);
        (camera.Projection() * camera.View()).Transform(v);
        return Talvek::Vector2(v.x / v.w, v.y / v.w);
    }
    Talvek::Vector2 aim_;   // where the clicks point, normalised (-1 to 1)

    // The child a transition node of her tree heads for (-1 without the node).
    static int wanted(const char* node) {
        Talvek::AnimTreeHandle tree = entity("Player").Get<Talvek::AnimTreeHandle>();
        auto* transition = tree.Exists() && tree.AnimationTree() != nullptr
                               ? dynamic_cast<Talvek::AnimTreeTransitionNode*>(tree.AnimationTree()->NodeByName(node))
                               : nullptr;
        return transition != nullptr ? int(transition->WantedChild()) : -1;
    }
    static bool playing(const std::string& name) {
        Talvek::SoundEmitterHandle sound = entity("Player").Get<Talvek::SoundEmitterHandle>();
        return sound.Exists() && sound.IsPlaying(name);
    }
    static bool playingAny(const std::string& prefix, int count) {
        for (int i = 0; i < count; ++i) {
            if (playing(prefix + std::to_string(i))) {
                return true;
            }
        }
        return false;
    }
    // The button events place the cursor too: at the aim's pixel.
    void button(bool down) const {
        Talvek::Test::PushButton(Talvek::Game::Instance().Window()->Handle(), SdlLeftButton, down,
                                 int((aim_.x + 1.0f) * 0.5f * WIDTH), int((1.0f - aim_.y) * 0.5f * HEIGHT));
    }
    // A left click at the aim: down for a frame, then up.
    void click() {
        button(true);
        frame();
        button(false);
        frame();
    }
};

TEST_F(MeleeComboScenarioTest, ClicksAtADummySwingTheLightChainThenWithCtrlAHeavySwing) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    focus();
    ASSERT_TRUE(frameUntil([] { return layla().Exists() && layla().State() == PlayerState::Idle; }, seconds(8)));
    atSeam([] {
        ASSERT_TRUE(entity("UIComboCounter").Exists()) << "the demo level has the combo's pop-ups";
        ASSERT_TRUE(entity("UIBonusMana").Exists());
        ASSERT_TRUE(entity("UIEncouragement").Exists());
        CombatHandle dummy = combatOf("DummyWest");
        ASSERT_TRUE(dummy.Exists());
        // Enough to take the four swings (60) standing.
        dummy.MaxHealth(200.0f);
        dummy.Health(200.0f);
    });

    // The dummy has no collider to stop her: each swing's step would carry her through it, so
    // she is put back in front of it before every click, near enough (she stands on the raised
    // floor, half a unit above its foot) for the swing to step rather than lunge.
    const auto standInFront = [this] {
        atSeam([this] {
            const Vector3 target = at("DummyWest");
            PlayerStates::PlaceAt(layla().Record(), target + Vector3(0, 0, -0.45f));
            aim_ = screenOf(target);
            Talvek::MouseBase::SetMouseNormalizedPosition(aim_);
        });
    };
    const char* swings[] = {"L", "LL", "LLL", "LLLL"};
    for (const char* swing : swings) {
        SCOPED_TRACE(swing);
        standInFront();
        click();
        ASSERT_TRUE(frameUntil([&] { return combo().Current() == combo().Find(swing); }, seconds(2)));
        // Her tree heads for the swing's clip: the melee state, the light branch, its index.
        const int index = int(combo().Current()->animationIndex);
        EXPECT_TRUE(frameUntil([&] { return wanted("State") == 3 && wanted("Attack Transition") == 0 &&
                                            wanted("Light Transition") == index; }, seconds(1)));
        if (std::string(swing) == "L") {
            // Its whoosh and her breath, at the swing's sound time.
            EXPECT_TRUE(frameUntil([] { return playing("SwingLight0") && playingAny("LightAttack", 8); }, seconds(1)));
        }
        ASSERT_TRUE(frameUntil(
            [] { return combo().Swinging() && combo().Current()->elapsed >= combo().Current()->inputOpens; },
            seconds(2)));

    }
    EXPECT_TRUE(frameUntil([] { return combo().HitCount() == 4; }, seconds(2)));
    atSeam([] {
        Talvek::BitmapTextHandle counter = entity("UIComboCounter").Get<Talvek::BitmapTextHandle>();
        ASSERT_TRUE(counter.Exists());
        EXPECT_EQ(counter.Text().Str(), "^h4 HIT");
        EXPECT_FLOAT_EQ(combatOf("DummyWest").Health(), 140.0f) << "10, 10, 15 and 25";
    });
    EXPECT_TRUE(frameUntil([] { return layla().Record().staff.Glows()[1].value > 0.99f; }, seconds(1)))
        << "the staff glows for light swings";

    // Ctrl held on the keyboard: the next click, once the counter swing has ended, is heavy.
    ASSERT_TRUE(frameUntil([] { return !combo().Swinging(); }, seconds(2)));
    key(17, true);
    frame();
    frame();
    standInFront();
    click();
    key(17, false);
    EXPECT_TRUE(frameUntil([] { return combo().Current() == combo().Find("H"); }, seconds(1)));
    EXPECT_TRUE(frameUntil([] { return wanted("Attack Transition") == 1 && wanted("Heavy Transition") == 0; },
                           seconds(1)));
    EXPECT_TRUE(frameUntil([] { return layla().Record().staff.Glows()[2].value > 0.99f; }, seconds(1)))
        << "and for heavy ones";
    EXPECT_TRUE(frameUntil([] { return combo().HitCount() == 5; }, seconds(1)));
}

}  // namespace
}  // namespace Quillmoor
