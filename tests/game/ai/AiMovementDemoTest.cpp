// The demo level through StateGame: the Walker roams over the path-finding grid, the wisps
// flock round their base and are sent home and let loose again, the bat swoops through the
// Player's point, and the ferry rides its path in the time its script gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "engine/app/Game.h"
#include "game/movement/FlockingSystem.h"
#include "game/movement/PathfindGrid.h"
#include "game/movement/RandomSplineSystem.h"
#include "game/movement/SplineFollowerSystem.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

using Talvek::Vector3;

class AiMovementDemoTest : public Test::LevelFixture {
protected:
    template <class Handle>
    static Handle handleOf(const char* name) {
        Handle handle = entity(name).Get<Handle>();
        return handle;
    }
    static Vector3 at(const char* name) { return handleOf<Talvek::TransformHandle>(name).WorldPosition(); }
};

TEST_F(AiMovementDemoTest, WalkerWispsBatAndFerryMoveAsTheirTreesAndScriptSay) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    const char* const wisps[] = {"Wisp1", "Wisp2", "Wisp3", "Wisp4", "Wisp5"};
    Vector3 walkerStart;
    atSeam([&] {
        walkerStart = at("Walker");
        for (const char* wisp : wisps) {
            EXPECT_TRUE(handleOf<FlockingHandle>(wisp).HasGoal()) << wisp;
        }
        ASSERT_TRUE(handleOf<RandomSplineHandle>("Bat").Exists());
        ASSERT_TRUE(handleOf<SplineFollowerHandle>("Ferry").Exists());
    });

    float clock = 0.0f;
    // Walker
    float walkerFarthest = 0.0f;
    int offGrid = 0;
    // Wisps: sent home (switched off), then loose again
    bool wentHome[5] = {}, cameBack[5] = {};
    // Bat
    bool swoopedAtPlayer = false;
    float nearestDuringSwoop = 1e9f;
    // Ferry
    float ferryStart = -1.0f, ferryEnd = -1.0f;
    Vector3 ferryEndPoint;
    const bool done = frameUntil(
        [&] {
            clock += Talvek::Game::Instance().UpdateFrameTime();
            const PathfindGrid& grid = PathfindGrid::Instance();
            const Vector3 w = at("Walker");
            const PathfindCell cell = grid.WorldToCell(w.x, w.z);
            offGrid += grid.Node(cell.row * grid.Width() + cell.column) == nullptr ? 1 : 0;
            walkerFarthest = std::max(walkerFarthest, std::hypot(w.x - walkerStart.x, w.z - walkerStart.z));

            bool wispsDone = true;
            for (int i = 0; i < 5; ++i) {
                const bool on = handleOf<FlockingHandle>(wisps[i]).Enabled();
                wentHome[i] = wentHome[i] || !on;
                cameBack[i] = cameBack[i] || (wentHome[i] && on);
                wispsDone = wispsDone && cameBack[i];
            }

            RandomSplineHandle bat = handleOf<RandomSplineHandle>("Bat");
            const Vector3 player = at("Player");
            if (bat.Counter() >= 2 && bat.Counter() <= 4) {
                for (int n = 0; n < 4; ++n) {
                    swoopedAtPlayer = swoopedAtPlayer || (bat.Point(n) - player).Length() < 1e-3f;
                }
                nearestDuringSwoop = std::min(nearestDuringSwoop, (at("Bat") - player).Length());
            }

            SplineFollowerHandle ferry = handleOf<SplineFollowerHandle>("Ferry");
            const float parameter = ferry.System()->Parameter(*ferry.Component());
            if (ferryStart < 0.0f && parameter >= 0.0f) {
                ferryStart = clock - parameter * 6.0f;
            } else if (ferryStart >= 0.0f && ferryEnd < 0.0f && parameter < 0.0f) {
                ferryEnd = clock;
                ferryEndPoint = handleOf<Talvek::TransformHandle>("Ferry").Position();
            }
            return walkerFarthest > 1.0f && wispsDone && swoopedAtPlayer && ferryEnd >= 0.0f;
        },
        std::chrono::seconds(40));
    EXPECT_TRUE(done) << "walker " << walkerFarthest << ", bat " << swoopedAtPlayer << ", ferry " << ferryStart
                      << ".." << ferryEnd << " at " << clock << " s";

    EXPECT_EQ(offGrid, 0) << "the walker left the walkable cells";
    EXPECT_GT(walkerFarthest, 1.0f);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(wentHome[i] && cameBack[i]) << wisps[i];
    }
    EXPECT_TRUE(swoopedAtPlayer);
    EXPECT_LT(nearestDuringSwoop, 1.5f);
    // Six seconds a ride; the end is the curve's end, (P2 + 4 P3 + P4) / 6 of the five points.
    EXPECT_NEAR(ferryEnd - ferryStart, 6.0f, 0.35f);
    EXPECT_NEAR(ferryEndPoint.x, (3.5f + 4 * 4.75f + 6.0f) / 6.0f, 1e-3f);
    EXPECT_NEAR(ferryEndPoint.z, (11.0f + 4 * 12.0f + 11.0f) / 6.0f, 1e-3f);
}

}  // namespace
}  // namespace Quillmoor
