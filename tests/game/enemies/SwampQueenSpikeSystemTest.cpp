#include "game/enemies/SwampQueenSpikeSystem.h"

#include "tests/game/enemies/SwampFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

class SwampQueenSpikeSystemTest : public SwampFixture {
protected:
    Talvek::EntityHandle spike(const Vector3& at) {
        return makeTree({"SwampQueenSpike", {transformAt(at), Record(SwampQueenSpikeSystem::Id)}, {Tree{"SpikeModel", {transformAt({0, 0, 0})}, {}}}});
    }
    // Frames until the player's health drops (at most limit); -1 when it never does.
    int framesUntilHit(int limit) {
        for (int n = 1; n <= limit; ++n) {
            frames(1);
            if (of(player_).Health() < 100.0f) {
                return n;
            }
        }
        return -1;
    }
};

TEST_F(SwampQueenSpikeSystemTest, TheStrikeComesAfterAFifthOfASecondAndCutsTheQueensAttack) {
    arena();
    queen().StateTimer(2.5f);
    const Talvek::EntityHandle s = spike({10, 1, 4});
    EXPECT_FLOAT_EQ(handleOf<Talvek::TransformHandle>(s.Child(0)).Position().y, 0.0f);
    const int n = framesUntilHit(30);
    EXPECT_GE(n, 12);   // 0.1 s waiting and 0.1 s rising, give or take a frame per phase
    EXPECT_LE(n, 14);
    EXPECT_FLOAT_EQ(of(player_).Health(), 80.0f);
    EXPECT_NEAR(queen().StateTimer(), 5.0f, 1e-6f);
    EXPECT_VEC3(handleOf<Talvek::TransformHandle>(s.Child(0)).Position(), Vector3(0, 0, 0));
    // Up for a second, down for two, then gone; one strike only.
    frames(60);
    EXPECT_EQ(named("SwampQueenSpike").size(), 1u);
    frames(125);
    EXPECT_TRUE(named("SwampQueenSpike").empty());
    EXPECT_FLOAT_EQ(of(player_).Health(), 80.0f);
}

TEST_F(SwampQueenSpikeSystemTest, APlayerOutOfReachIsNotHitAndTheQueenGoesOn) {
    arena();
    queen().StateTimer(2.5f);
    spike({10.0f + 0.15f + 0.4f + 0.05f, 1, 4});
    EXPECT_EQ(framesUntilHit(30), -1);
    EXPECT_FLOAT_EQ(queen().StateTimer(), 2.5f);
}

}  // namespace
}  // namespace Quillmoor::Testing
