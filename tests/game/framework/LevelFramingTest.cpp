// How each level of the game frames its room through its camera rig, as baked from data/: once
// Layla stands free after the level's opening, the room covers most of the picture (little of
// it is the empty black beyond the level), and under the levels' shared rig she is near the
// middle of the picture and at least 60 pixels tall at 720 lines (the first level's included);
// in a boss's arena, once the boss's opening scene has let
// her go, the boss stands in the picture beside her. The frames are kept as
// build/artifacts/Frame-<level>.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "engine/foundation/math/AABB.h"
#include "engine/world/TransformSystem.h"
#include "game/app/StateGame.h"
#include "game/player/LaylaSystem.h"
#include "game/player/PlayerStateContext.h"
#include "game/player/PlayerStates.h"
#include "game/ui/CinematicSystem.h"
#include "tests/game/framework/LevelFixture.h"
#include "tests/game/framework/TemporaryHome.h"

namespace Quillmoor {
namespace {

using Talvek::Vector2;
using Talvek::Vector3;

struct FramingCase {
    unsigned level;           // index in the game's world list
    const char* boss;         // the boss whose fight is framed, or null
    Vector3 entry;            // where her fight is: a point in the boss's entry box
    bool opensAtStart = false;   // the opening played as she ran in; she just walks to the fight
};

void PrintTo(const FramingCase& framing, std::ostream* out) { *out << StateGame::Worlds[framing.level]; }

// The share of the picture's pixels that nothing was drawn on (black, the cleared colour).
float emptyShare(const std::vector<uint8_t>& pixels) {
    size_t empty = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        empty += pixels[i] <= 6 && pixels[i + 1] <= 6 && pixels[i + 2] <= 6 ? 1 : 0;
    }
    return pixels.empty() ? 1.0f : float(empty) / float(pixels.size() / 4);
}

class LevelFramingTest : public Test::LevelFixture, public testing::WithParamInterface<FramingCase> {
protected:
    static LaylaHandle layla() {
        LaylaHandle player;
        player = entity("Player").Get<decltype(player)>();
        return player;
    }
    static bool standsFree() {
        return layla().Exists() && layla().State() == PlayerState::Idle && layla().Record().movementFrozen == 0;
    }
    // The entity's box as seen: its top and bottom middles in the view (-1..1 up the picture).
    static std::pair<Vector2, Vector2> seenBox(const char* name) {
        // The model's box is its own; the figures stand upright and unscaled at their place.
        const Talvek::AABB box = entity(name).BoundingBox();
        Talvek::TransformHandle transform;
        transform = entity(name).Get<decltype(transform)>();
        const Vector3 at = transform.WorldPosition();
        return {viewPoint(at + Vector3(0, box.Min().y, 0)), viewPoint(at + Vector3(0, box.Max().y, 0))};
    }
    // Frames until she stands free and the camera has caught up with her.
    void untilSettled() {
        ASSERT_TRUE(frameUntil(standsFree, std::chrono::seconds(15)));
        for (int i = 0; i < 90; ++i) {
            frame();
        }
    }

    Quillmoor::Test::TemporaryHome home_;
};

TEST_P(LevelFramingTest, LaylaStandsNearTheMiddleTallAndTheRoomFillsThePicture) {
    const FramingCase& param = GetParam();
    const std::string name = std::filesystem::path(StateGame::Worlds[param.level]).stem().stem().string();
    start(StateGame::Worlds[param.level]);
    ASSERT_NE(world(), nullptr);
    untilSettled();
    std::pair<Vector2, Vector2> her;
    atSeam([&] { her = seenBox("Player"); });
    const std::vector<uint8_t> pixels = savedFrame("Frame-" + name + ".png");
    ASSERT_FALSE(pixels.empty());
    EXPECT_LT(emptyShare(pixels), 0.15f) << "of the picture shows nothing";
    const float tall = (her.second.y - her.first.y) * 0.5f * 720.0f;
    EXPECT_GE(tall, 60.0f) << "her height at 720 lines";
    const Vector2 middle = (her.first + her.second) * 0.5f;
    EXPECT_LT(std::max(std::fabs(middle.x), std::fabs(middle.y)), 0.3f) << "seen at " << middle.x << ", " << middle.y;

    if (param.boss == nullptr) {
        return;
    }
    // Her fight: into the entry box, through the boss's opening, and free again (in the grove,
    // at its heart).
    if (param.opensAtStart) {
        atSeam([&] { PlayerStates::PlaceAt(layla().Record(), param.entry); });
        untilSettled();
    } else {
        CinematicSystem* cinematic = nullptr;
        atSeam([&] {
            cinematic = static_cast<CinematicSystem*>(world()->SystemByType(CinematicSystem::Id));
            PlayerStates::PlaceAt(layla().Record(), param.entry);
        });
        ASSERT_TRUE(cinematic != nullptr && cinematic->FirstComponent() >= 0);
        const unsigned cut = static_cast<unsigned>(cinematic->FirstComponent());
        ASSERT_TRUE(frameUntil([&] { return cinematic->InCinematic(cut); })) << "the opening starts";
        ASSERT_TRUE(frameUntil([&] { return !cinematic->InCinematic(cut); }, std::chrono::seconds(10)));
        untilSettled();
    }
    std::pair<Vector2, Vector2> boss;
    atSeam([&] {
        her = seenBox("Player");
        boss = seenBox(param.boss);
    });
    const std::vector<uint8_t> fight = savedFrame("Frame-" + name + "-fight.png");
    ASSERT_FALSE(fight.empty());
    // Her whole, and the boss from its feet to its middle (the grove's giant looms over its wall).
    for (const Vector2& point : {boss.first, (boss.first + boss.second) * 0.5f, her.first, her.second}) {
        EXPECT_LT(std::max(std::fabs(point.x), std::fabs(point.y)), 0.95f)
            << param.boss << " and Layla in the picture: " << point.x << ", " << point.y;
    }
    EXPECT_LT(emptyShare(fight), 0.15f) << "of the fight's picture shows nothing";
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelFramingTest,
                         testing::Values(FramingCase{0, nullptr, {}}, FramingCase{1, nullptr, {}},
                                         FramingCase{2, "Thrundle", {5.5f, 0.0f, 5.5f}, true}, FramingCase{3, nullptr, {}},
                                         FramingCase{4, nullptr, {}},
                                         FramingCase{5, "Guardian", {10.5f, 0.0f, 4.5f}},
                                         FramingCase{6, nullptr, {}}, FramingCase{7, nullptr, {}},
                                         FramingCase{8, "SwampQueen", {3.0f, 1.0f, 6.0f}}),
                         [](const testing::TestParamInfo<FramingCase>& framing) {
                             std::string name =
                                 std::filesystem::path(StateGame::Worlds[framing.param.level]).stem().stem().string();
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace Quillmoor
