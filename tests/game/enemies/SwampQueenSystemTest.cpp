/*
 * Drives the swamp queen frame by frame and checks her state machine against the clock: birth,
 * volleys, vulnerable window, phase changes, scripted death, turning and refused phase data. A
 * test requests a state with ChangeState and then runs frames before reading it, because the
 * machine moves on in its updates. Damage goes in as lowered combat health and is read back after
 * an update as lost phase health. Tests that need several arenas rebuild the fixture by hand
 * between them, while the gates and respawn points are static functions called without a queen.
 */
#include "game/enemies/SwampQueenSystem.h"

#include <cmath>
#include <fstream>
#include <set>

#include "game/enemies/LeaperEggSystem.h"
#include "game/framework/SquirrelWrapSystem.h"
#include "game/framework/TileMap.h"
#include "tests/game/enemies/SwampFixture.h"
#include "tests/game/framework/ScriptWorldFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;
namespace S = SwampQueenState;

class SwampQueenSystemTest : public SwampFixture {
protected:
    // The water's and the queen's world heights.
    float waterY() {
        Talvek::EntityHandle water;
        world_->EntityByName(water, "WaterControl");
        return handleOf<Talvek::TransformHandle>(water).WorldPosition().y;
    }
    float queenY() const { return queenTransform().WorldPosition().y; }
    CombatHandle queenCombat() const { return of(queenEntity_); }
    // Straight into the sinking state, then on until she is vulnerable.
    void exposeHer() {
        queen().Machine().ChangeState(S::Sinking);
        ASSERT_TRUE(runUntilState(S::Sinking));
        // 75 frames are 1.25 s at 60 a second. A failed ASSERT in this helper leaves only the
        // helper, so the calling test still runs on.
        frames(75);
        ASSERT_TRUE(queen().Vulnerable());
    }
    void hit(float damage) {
        CombatHandle c = queenCombat();
        // Her system puts the combat health back to 100 in its next update, so a frame has to run
        // after each hit before the result is read.
        c.Health(c.Health() - damage);
    }
};

TEST_F(SwampQueenSystemTest, BirthRisesTheWaterInThirteenTwoAndFiveSeconds) {
    arena();
    frames(30);
    EXPECT_EQ(queenState(), S::Waiting);
    EXPECT_NEAR(queen().PhaseTime(), 0.5f, 1e-3f);   // phase time runs before the birth
    queen().Machine().ChangeState(S::Birth);
    frames(1);
    EXPECT_EQ(queenState(), S::Birth);
    EXPECT_EQ(queenSystem().ChildAnimState(), 1);
    // Each stage lasts its time to within a frame.
    const auto framesUntil = [&](int state) {
        int n = 0;
        // The cap of 2000 lies far above the longest wait, 13 * 60 = 780 frames. A state that
        // never comes therefore gives a failed comparison and not an endless loop.
        while (queenState() != state && n < 2000) {
            frames(1);
            ++n;
        }
        return n;
    };
    EXPECT_NEAR(framesUntil(S::RiseWindUp), 13 * 60, 1);
    EXPECT_EQ(queenSystem().ChildAnimState(), 2);
    EXPECT_NEAR(framesUntil(S::RaiseWater), 2 * 60, 1);
    const CameraShakeHandle shake = handleOf<CameraShakeHandle>(camera_);
    EXPECT_NEAR(shake.Magnitude(), 0.008f, 1e-6f);
    EXPECT_GT(shake.Remaining(), 4.9f);
    EXPECT_EQ(handleOf<SoundAreaEmitterHandle>(queenEntity_.Child(6)).Active(), 1);
    // 150 frames are half of the five seconds. Both heights still have 0.5 to climb in the other
    // half, about 0.0033 a frame on average, so the tolerance of 0.03 forgives a few frames of
    // offset.
    frames(150);
    EXPECT_NEAR(waterY(), 0.0f, 0.03f);
    EXPECT_NEAR(queenY(), 0.0f, 0.03f);
    // 150 + 152 = 302 frames, two more than the stage's 300, so a state that ends one frame late
    // has still ended here.
    frames(152);
    EXPECT_EQ(queenState(), S::Idle);
    EXPECT_NEAR(waterY(), 0.5f, 1e-4f);
    EXPECT_NEAR(queenY(), 0.5f, 1e-4f);
    EXPECT_EQ(handleOf<SoundAreaEmitterHandle>(queenEntity_.Child(6)).Active(), 0);
}

TEST_F(SwampQueenSystemTest, AVolleyHasOneToTheCountOfAttacksAndCountsZeroAndOneGiveOne) {
    for (const unsigned count : {0u, 1u, 3u}) {
        SCOPED_TRACE(count);
        Phases phases;
        phases.count = {count, count, count};
        arena(phases);
        // One volley could meet the bounds by luck, so six are started, each from a fresh idle.
        for (int volley = 0; volley < 6; ++volley) {
            queen().Machine().ChangeState(S::Idle);
            ASSERT_TRUE(runUntilState(S::Idle));
            ASSERT_TRUE(runUntilState(S::Choose, 70));
            EXPECT_GE(queen().AttacksLeft(), 1);
            // A count of 0 is raised to 1 here, so counts 0 and 1 both allow exactly one attack,
            // and 3 allows one to three.
            EXPECT_LE(queen().AttacksLeft(), static_cast<int>(std::max(count, 1u)));
        }
        // Each count needs a new world. Ending on SetUp keeps the calls paired, since the
        // framework calls TearDown once more after the test.
        TearDown();
        SetUp();
    }
}

TEST_F(SwampQueenSystemTest, OnlyHitsInTheWindowTakePhaseHealthAndTheSurplusIsLost) {
    arena();
    hit(20.0f);
    queenCombat().ReactionCode(1);
    frames(1);
    EXPECT_FLOAT_EQ(queenCombat().Health(), 100.0f);   // outside the window: discarded
    EXPECT_FLOAT_EQ(queen().PhaseHealth(), 30.0f);
    EXPECT_EQ(queenCombat().Flash().mode, HitFlash::Fade);   // but still a white flash
    EXPECT_EQ(queenCombat().ReactionCode(), 0);

    exposeHer();
    hit(20.0f);
    frames(1);
    EXPECT_FLOAT_EQ(queen().PhaseHealth(), 10.0f);
    EXPECT_FLOAT_EQ(queenCombat().Health(), 100.0f);
    EXPECT_EQ(queenSystem().AnimState(), 18);
    EXPECT_TRUE(queen().Hurt());
    // The phase has 10 left, so this ends it. The next phase starts at its full 30 and not at 30 -
    // 15 = 15.
    hit(25.0f);   // 15 more than the phase has left
    frames(1);
    EXPECT_EQ(queen().Phase(), 1u);
    EXPECT_FLOAT_EQ(queen().PhaseHealth(), 30.0f);
    EXPECT_NEAR(queen().PhaseTime(), 0.0f, 1e-6f);
    frames(40);
    EXPECT_FALSE(queen().Hurt());
}

TEST_F(SwampQueenSystemTest, TheLastPhaseTriggersHerScriptOnceWhichStartsTheNeverEndingDeath) {
    Phases phases;
    // Two times make two phases, so phase 1 is the last and the second killing hit defeats her.
    phases.time = {30.0f, 30.0f};
    arena(phases);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // component below names it. Binary mode keeps the compiled bytes unchanged.
    std::ofstream("queen.cnut", std::ios::binary) << ::Quillmoor::Test::CompileScript("function main() { SwampQueenDeath(); }");
    make("QueenScript", {Record(SquirrelWrapSystem::Id).Set("FileName", Talvek::FixedString("queen.cnut"))});
    make("Leaper", {transformAt({3, 1, 3}), combat("ENEMY")});   // named and typed "Leaper"
    exposeHer();
    hit(40.0f);
    frames(1);
    ASSERT_EQ(queen().Phase(), 1u);
    // She is not exposed again: the window opened for the first hit has to be still open in the
    // new phase for this one to count.
    hit(40.0f);
    frame(DT);
    EXPECT_TRUE(queen().Defeated());
    // Kept to show that the defeat alone does not enter the death state; the script's call does
    // that.
    const int frozen = queenState();
    frame(DT);   // the script's main runs at this update and asks for the death
    seam();
    frames(2);
    EXPECT_FALSE(queen().Defeated());
    EXPECT_TRUE(queen().Dying());
    EXPECT_EQ(queenState(), S::Death);
    EXPECT_NE(frozen, S::Death);
    EXPECT_TRUE(named("Leaper").empty());
    EXPECT_EQ(queenSystem().AnimState(), 20);
    EXPECT_NEAR(queenTransform().Rotation().y, -45.0f, 1e-4f);
    // The fade: 1 until 5 s, then down to 0 at 10 s; the state never ends.
    frames(5 * 60 - 10);
    EXPECT_FLOAT_EQ(queenSystem().Fade(), 1.0f);
    // About 440 frames into the death, or 7.4 s with the few frames before, the fade is near 1 -
    // 2.4 / 5 = 0.52, inside the tolerance.
    frames(150);
    EXPECT_NEAR(queenSystem().Fade(), 0.5f, 0.03f);
    frames(400);
    EXPECT_FLOAT_EQ(queenSystem().Fade(), 0.0f);
    EXPECT_EQ(queenState(), S::Death);
}

TEST_F(SwampQueenSystemTest, NativesWithArgumentsDoNothing) {
    arena();
    std::ofstream("wrong.cnut", std::ios::binary)
        << ::Quillmoor::Test::CompileScript("function main() { SwampQueenDeath(0, 1); SwampQueenBirth(1); SwampQueenBirth(); }");
    const Talvek::EntityHandle script =
        make("WrongScript", {Record(SquirrelWrapSystem::Id).Set("FileName", Talvek::FixedString("wrong.cnut"))});
    frames(2);
    // Triggered by hand, because no defeat happens in this test to start a script.
    world_->SystemByType(SquirrelWrapSystem::Id)->TriggerComponent(script.ComponentHandle(SquirrelWrapSystem::Id));
    frames(3);
    EXPECT_EQ(queenState(), S::Birth);   // only the call without arguments took effect
    EXPECT_FALSE(queen().Dying());
}

TEST_F(SwampQueenSystemTest, GatesCloseAndOpenInCellsAndSubCells) {
    // With 2 sub-cells a side, cell (8, 14) covers sub-cells 16 to 17 by 28 to 29, and cell (12,
    // 10) covers 24 to 25 by 20 to 21.
    ASSERT_TRUE(TileMap::Instance().Create(20, 20, 2));
    SwampQueenSystem::SetArenaGates(true);
    const TileMap& map = TileMap::Instance();
    EXPECT_EQ(map.CellFlags(8, 14) & TileFlag::WallSouth, TileFlag::WallSouth);
    EXPECT_EQ(map.CellFlags(9, 14) & TileFlag::WallSouth, TileFlag::WallSouth);
    EXPECT_EQ(map.CellFlags(12, 10) & TileFlag::WallWest, TileFlag::WallWest);
    EXPECT_EQ(map.CellFlags(12, 11) & TileFlag::WallWest, TileFlag::WallWest);
    // First sub-row of the south cells, first sub-column of the west ones, nothing else.
    EXPECT_EQ(map.SubCellFlags(16, 28), TileFlag::WallSouth);
    EXPECT_EQ(map.SubCellFlags(17, 28), TileFlag::WallSouth);
    EXPECT_EQ(map.SubCellFlags(16, 29), 0);
    EXPECT_EQ(map.SubCellFlags(24, 20), TileFlag::WallWest);
    EXPECT_EQ(map.SubCellFlags(24, 23), TileFlag::WallWest);
    EXPECT_EQ(map.SubCellFlags(25, 20), 0);
    EXPECT_EQ(map.CellFlags(10, 14), 0);
    SwampQueenSystem::SetArenaGates(false);
    EXPECT_EQ(map.CellFlags(8, 14), 0);
    EXPECT_EQ(map.SubCellFlags(24, 21), 0);
    // A map too small for the gates is left alone.
    ASSERT_TRUE(TileMap::Instance().Create(8, 8, 1));
    // The gates' columns 8, 9 and 12 all lie outside 0 to 7. The reference still names the one map
    // instance after the new Create.
    SwampQueenSystem::SetArenaGates(true);
    EXPECT_EQ(map.CellFlags(7, 7), 0);
}

TEST_F(SwampQueenSystemTest, SheTurnsFastestWithThePlayerBehindAndHoldsWhenFacing) {
    Phases phases;
    // A hundred seconds of idle keep attacks from starting while the turning is measured.
    phases.idle = {100.0f, 100.0f, 100.0f};
    arena(phases);
    queen().Machine().ChangeState(S::Idle);
    frames(1);
    struct Case {
        Vector3 player;
        float rate;   // degrees per second, by magnitude
        int anim;
    } cases[] = {{{10, 1, 4}, 0.0f, 2},          // in front (she faces -z)
                 {{10, 1, 16}, 157.5f, 0},        // behind
                 {{16, 1, 10}, 82.5f, 0}};        // to her side
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player.z);
        // Undoes the last case's turn, so each case starts from the same facing. Behind her, one
        // frame turns 157.5 / 60 = 2.625 degrees.
        queenTransform().Rotation(Vector3(0, 0, 0));
        movePlayer(c.player);
        const float before = queenTransform().Rotation().y;
        frame(DT);
        const float turned = queenTransform().Rotation().y - before;
        EXPECT_NEAR(std::fabs(turned), c.rate * DT, 0.05f);
        // An anim of 0 in the table means either turning animation, 4 or 5, as the side she turns
        // to is left open.
        if (c.anim != 0) {
            EXPECT_EQ(queenSystem().AnimState(), c.anim);
        } else {
            EXPECT_TRUE(queenSystem().AnimState() == 4 || queenSystem().AnimState() == 5);
        }
    }
    // Over time she comes round to face the player.
    movePlayer({16, 1, 10});
    frames(240);
    EXPECT_EQ(queenSystem().AnimState(), 2);
}

TEST_F(SwampQueenSystemTest, EggsAreOfferedOnlyWithoutLivingLeapersAndTheBallAfterPhaseTime) {
    Phases phases;
    phases.time = {5.0f, 5.0f, 5.0f};
    arena(phases);
    auto* eggs = static_cast<LeaperEggSystem*>(world_->CreateSystem(LeaperEggSystem::Id));
    ASSERT_NE(eggs, nullptr);
    const auto draws = [&]() {
        std::set<int> seen;
        // Forty draws make it very likely that each attack on offer turns up. At three frames a
        // draw one call takes 2 s, so the first two calls stay under the 5 s phase time.
        for (int n = 0; n < 40; ++n) {
            queen().Machine().ChangeState(S::Choose);
            frames(2);
            seen.insert(queenState());
            queen().Machine().ChangeState(S::Waiting);
            frames(1);
        }
        return seen;
    };
    EXPECT_EQ(draws(), (std::set<int>{S::Eggs, S::RockRain}));
    // A Leaper hatched and alive: rock rain only.
    LeaperEggSystem::HatchRecord record{world_.get(), {3, 1, 3}, eggs};
    LeaperEggSystem::CreateLeaper(&record, nullptr);
    ASSERT_EQ(eggs->LiveLeapers(), 1);
    EXPECT_EQ(draws(), (std::set<int>{S::RockRain}));
    queen().PhaseTime(6.0f);
    EXPECT_EQ(draws(), (std::set<int>{S::RockRain, S::BallGrows}));
}

TEST_F(SwampQueenSystemTest, AFallenPlayerGoesToTheNearerRespawnPoint) {
    EXPECT_VEC3(SwampQueenSystem::RespawnPointFor({9, 0, 15}), Vector3(9, 1, 15.5f));
    EXPECT_VEC3(SwampQueenSystem::RespawnPointFor({14, 0, 10}), Vector3(14, 1, 11));
    // Exactly as far from both: (14, 1, 11).
    EXPECT_VEC3(SwampQueenSystem::RespawnPointFor({11.5f, 1, 13.25f}), Vector3(14, 1, 11));
}

TEST_F(SwampQueenSystemTest, UnusablePhaseArraysRefuseTheQueen) {
    struct Case {
        const char* what;
        Phases phases;
    };
    std::vector<Case> cases;
    Phases empty;
    empty.time = {};
    cases.push_back({"no phase time", empty});
    Phases four;
    four.time = {1, 1, 1, 1};
    cases.push_back({"four phases", four});
    Phases shortHp;
    shortHp.hp = {30.0f, 30.0f};
    cases.push_back({"short hp", shortHp});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        arena(c.phases);
        EXPECT_TRUE(queen().Refused());
        queen().Machine().ChangeState(S::Birth);
        frames(3);
        // The birth request above would move a running machine off -1 within these frames.
        EXPECT_EQ(queenState(), -1);   // never runs
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace Quillmoor::Testing
