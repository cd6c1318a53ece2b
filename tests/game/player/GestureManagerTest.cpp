#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/Game.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "game/player/GestureManager.h"
#include "tests/game/player/GestureStrokes.h"
#include "tests/game/player/InjectedMouse.h"
#include "tests/support/TestPaths.h"

namespace Quillmoor {
namespace {

using Talvek::Game;
using Talvek::Vector2;

constexpr float FRAME = 1.0f / 60.0f;
constexpr unsigned RIGHT = 2;

class GestureManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Talvek::DataLocation::Init());
        ASSERT_TRUE(Talvek::DataLocation::AddLocation(Talvek::Test::DataDir()));
        Game::Instance().TimeMultiplier(1.0f);
        Game::Instance().FrameTime(FRAME);
        Game::Instance().Size(Vector2(1280, 720));
        manager_.BindSync(&sync_);
        manager_.Recognizer() = GestureRecognizer();   // nothing left over from another test
        ASSERT_TRUE(manager_.Init());
        manager_.Recognizer().enabledKinds = 2 | 4 | 8 | 16;
    }
    void TearDown() override {
        manager_.Reset();
        manager_.BindSync(nullptr);
        sync_.FinishDeferredCalls();
        Game::Instance().TimeMultiplier(1.0f);
        Talvek::DataLocation::Deinit();
    }

    void frame(bool down, const Vector2& at, float dt = FRAME) {
        mouse_.Frame(RIGHT, down, at);
        manager_.Update(dt);
    }
    // Presses at the first point, drags through the others (one a frame) and releases there.
    void drag(const GesturePoints& points) {
        for (const Vector2& p : points) {
            frame(true, p);
        }
        frame(false, points.back());
    }
    // Frames with the button up until a result comes out; how many it took.
    int framesToResult(GestureResult& result, GesturePoints& stroke, int limit = 10) {
        for (int f = 0; f <= limit; ++f) {
            if (f > 0) {
                frame(false, Vector2());
            }
            if (manager_.PollResult(result, stroke)) {
                return f;
            }
        }
        return -1;
    }

    GestureManager& manager_ = GestureManager::Instance();
    TestInput::InjectedMouse mouse_;
    Talvek::SyncPoint sync_;
};

TEST_F(GestureManagerTest, ARightDragSlowsTimeRecordsSampledPointsAndIsJudgedTwoFramesAfterRelease) {
    frame(true, {-0.5f, 0});
    EXPECT_TRUE(manager_.Drawing());
    EXPECT_FLOAT_EQ(Game::Instance().TimeMultiplier(), 0.125f);
    frame(true, {-0.48f, 0});   // within the sample distance: only the moving point follows
    ASSERT_EQ(manager_.Stroke().size(), 2u);
    EXPECT_FLOAT_EQ(manager_.Stroke()[1].x, -0.48f);
    GesturePoints line;
    for (int i = 0; i <= 10; ++i) {
        line.emplace_back(-0.5f + 0.1f * float(i), 0.02f * float(i % 2));
    }
    for (size_t i = 1; i < line.size(); ++i) {
        frame(true, line[i]);
    }
    EXPECT_EQ(manager_.Stroke().size(), line.size() + 1);   // the fixed points and the moving one
    EXPECT_NEAR(manager_.CurrentLength(), 1.0f, 0.02f);
    frame(false, line.back());
    EXPECT_FALSE(manager_.Drawing());
    EXPECT_FLOAT_EQ(Game::Instance().TimeMultiplier(), 1.0f);
    EXPECT_EQ(manager_.AwaitingCount(), 1u);

    GestureResult result;
    GesturePoints stroke;
    EXPECT_EQ(framesToResult(result, stroke), 2);
    EXPECT_TRUE(result.recognised);
    EXPECT_EQ(result.kind, GestureSlash);
    EXPECT_EQ(stroke.size(), line.size() + 1);
    EXPECT_EQ(manager_.AwaitingCount(), 0u);
    // The ribbon goes to a ghost at the next handshake, in the slash's colour.
    EXPECT_TRUE(manager_.Display().RecognisedGhosts().empty());
    sync_.Synchronize();
    ASSERT_EQ(manager_.Display().RecognisedGhosts().size(), 1u);
    EXPECT_FLOAT_EQ(manager_.Display().RecognisedGhosts()[0].from.r, 0.75f);
    EXPECT_FLOAT_EQ(manager_.Display().RecognisedGhosts()[0].duration, 2.0f);
}

TEST_F(GestureManagerTest, AStrokeStopsGrowingAtEightyPointsOrTheMaximumLength) {
    frame(true, {0, 0});
    for (int i = 1; i <= 120; ++i) {
        frame(true, {0.06f * float(i % 2), 0.06f * float(i)});
    }
    EXPECT_EQ(manager_.Stroke().size(), GestureManager::MAX_POINTS);
    frame(false, {0, 0});
    manager_.Reset();
    ASSERT_TRUE(manager_.Init());
    frame(true, {-0.9f, 0});
    for (int i = 1; i <= 40; ++i) {
        frame(true, {i % 2 == 1 ? 0.9f : -0.9f, 0.001f * float(i)});
    }
    EXPECT_LE(manager_.CurrentLength(), 8.0f);
    EXPECT_LT(manager_.Stroke().size(), 12u);
    const size_t size = manager_.Stroke().size();
    frame(false, {0, 0});
    EXPECT_EQ(manager_.AwaitingCount(), 1u);
    GestureResult result;
    GesturePoints stroke;
    ASSERT_GE(framesToResult(result, stroke), 0);
    EXPECT_EQ(stroke.size(), size);   // submitted as it stood
}

// Lightning must turn sharply at two places that are not neighbours; the kind is forced with a
// template that takes any open stroke as lightning.
TEST_F(GestureManagerTest, LightningNeedsTwoSeparateCorners) {
    GestureTemplate anything;
    anything.kind = GestureLightning;
    anything.divisor = 1e30f;
    anything.kindMask = 8;
    anything.points = {{0, 0.5f}, {1, 0.5f}};
    manager_.Settings().templates = {anything};
    manager_.Settings().measureTolerance = 10;
    struct Case {
        const char* name;
        GesturePoints points;
        bool recognised;
    };
    const Case cases[] = {
        {"one corner", {{0, 0}, {0.3f, 0}, {0.6f, 0}, {0.6f, 0.3f}, {0.6f, 0.6f}}, false},
        {"two neighbouring sharp points", {{0, 0}, {0.3f, 0}, {0.3f, 0.3f}, {0.6f, 0.3f}, {0.9f, 0.3f}}, false},
        {"three sharp points in a row", {{0, 0}, {0.3f, 0}, {0.3f, 0.3f}, {0.6f, 0.3f}, {0.6f, 0}, {0.6f, -0.3f}}, true},
        {"corner points alone, neighbours", {{0, 0.6f}, {-0.3f, 0}, {0.3f, 0}, {0, -0.6f}}, false},
        {"a drawn zig-zag", TestStrokes::MakeStroke(TestStrokes::StrokeShapes()[1], TestStrokes::StrokeStyle()), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drag(c.points);
        GestureResult result;
        GesturePoints stroke;
        ASSERT_GE(framesToResult(result, stroke), 0);
        EXPECT_EQ(result.kind, GestureLightning);
        EXPECT_EQ(result.recognised, c.recognised);
    }
}

TEST_F(GestureManagerTest, LosingTheRightToCastDiscardsTheStrokeButNotEarlierOnes) {
    drag(TestStrokes::MakeStroke(TestStrokes::StrokeShapes()[0], TestStrokes::StrokeStyle()));
    ASSERT_EQ(manager_.AwaitingCount(), 1u);
    frame(true, {0, 0});
    frame(true, {0.3f, 0.1f});
    ASSERT_TRUE(manager_.Drawing());
    manager_.SetActive(false, true);
    EXPECT_FALSE(manager_.Drawing());
    EXPECT_TRUE(manager_.Stroke().empty());
    EXPECT_FLOAT_EQ(Game::Instance().TimeMultiplier(), 1.0f);
    frame(false, {0.3f, 0.1f});
    GestureResult result;
    GesturePoints stroke;
    ASSERT_GE(framesToResult(result, stroke), 0);
    EXPECT_EQ(result.kind, GestureSlash);
    EXPECT_EQ(manager_.AwaitingCount(), 0u);
    // While inactive a press starts nothing.
    frame(true, {0, 0});
    EXPECT_FALSE(manager_.Drawing());
    manager_.SetActive(true, false);
}

TEST_F(GestureManagerTest, WhileTimeStandsStillStrokesNeitherGrowNorFinishNorGetJudged) {
    frame(true, {0, 0});
    frame(true, {0.2f, 0});
    frame(true, {0.4f, 0.05f});
    frame(true, {0.6f, 0});
    Game::Instance().TimeMultiplier(0.0f);
    frame(true, {0.9f, 0.3f});
    EXPECT_EQ(manager_.Stroke().size(), 5u);
    frame(false, {0.9f, 0.3f});
    EXPECT_TRUE(manager_.Drawing());
    Game::Instance().TimeMultiplier(1.0f);
    frame(false, {0.9f, 0.3f});
    EXPECT_FALSE(manager_.Drawing());
    Game::Instance().TimeMultiplier(0.0f);
    for (int i = 0; i < 5; ++i) {
        frame(false, {0, 0});
    }
    GestureResult result;
    GesturePoints stroke;
    EXPECT_FALSE(manager_.PollResult(result, stroke));
    Game::Instance().TimeMultiplier(1.0f);
    EXPECT_EQ(framesToResult(result, stroke), 2);
}

TEST_F(GestureManagerTest, ATutorShapeIsTracedInRealTimeNeverSubmittedAndThenCleared) {
    manager_.StartTutor(0, {{-0.5f, 0}, {0.5f, 0}});
    EXPECT_EQ(manager_.tutorShape, 1);
    float elapsed = 0.0f;
    bool darkened = false;
    while (elapsed < 0.5f) {
        frame(false, {0.9f, 0.9f}, 0.05f);
        manager_.Display().Update(0.05f);
        elapsed += 0.05f;
        EXPECT_FLOAT_EQ(Game::Instance().TimeMultiplier(), 1.0f);
        darkened = darkened || manager_.Display().OverlayAlpha() > 0.01f;
    }
    ASSERT_FALSE(manager_.Stroke().empty());
    EXPECT_NEAR(manager_.Stroke().back().x, 0.0f, 0.06f);   // half way along after half a second
    for (; elapsed < 5.9f; elapsed += 0.05f) {
        frame(false, {0.9f, 0.9f}, 0.05f);
    }
    EXPECT_EQ(manager_.tutorShape, 1);
    EXPECT_FLOAT_EQ(manager_.Stroke().back().x, 0.5f);
    for (; elapsed < 6.2f; elapsed += 0.05f) {
        frame(false, {0.9f, 0.9f}, 0.05f);
    }
    EXPECT_EQ(manager_.tutorShape, 0);
    EXPECT_TRUE(manager_.Stroke().empty());
    EXPECT_EQ(manager_.AwaitingCount(), 0u);
    EXPECT_EQ(manager_.Recognizer().PendingCount(), 0u);
    EXPECT_FALSE(darkened);
}

TEST_F(GestureManagerTest, WithoutASettingsFileStrokesAreRefusedAndFadeOut) {
    Talvek::DataLocation::Deinit();
    ASSERT_TRUE(Talvek::DataLocation::Init());
    GestureManager& manager = manager_;
    GestureRecognizer fresh;
    // A manager that never read its settings: the recogniser refuses every stroke.
    manager.Recognizer() = fresh;
    EXPECT_FALSE(manager.Init());
    drag({{0, 0}, {0.3f, 0}, {0.6f, 0.2f}, {0.9f, 0}});
    EXPECT_EQ(manager.AwaitingCount(), 0u);
    EXPECT_EQ(manager.Recognizer().PendingCount(), 0u);
    manager.Display().Update(0);
    EXPECT_FLOAT_EQ(manager.Display().CurrentColor().a, 1.0f);
    Game::Instance().FrameTime(0.3f);
    manager.Display().Update(0);
    manager.Display().Update(0);
    EXPECT_FLOAT_EQ(manager.Display().CurrentColor().a, 0.0f);
}

}  // namespace
}  // namespace Quillmoor
