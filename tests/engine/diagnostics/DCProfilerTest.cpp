#include <gtest/gtest.h>

#include "engine/diagnostics/DCProfiler.h"
#include "engine/diagnostics/DiagnosticsUI.h"
#include "engine/diagnostics/Profiler.h"
#include "engine/diagnostics/ProfilerWindow.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "tests/engine/diagnostics/DiagnosticsFixture.h"
#include "tests/engine/foundation/math/GeometryExpect.h"

namespace Talvek {
namespace {

TEST(ProfilerTest, EngineWatchesComeFirstAndUserWatchesFollow) {
    Profiler profiler;
    profiler.Init();
    EXPECT_EQ(profiler.WatchCount(), 7u);
    profiler.RegisterUserWatches(3);
    EXPECT_EQ(profiler.WatchCount(), 10u);
    profiler.Init();   // keeps a count it already has
    EXPECT_EQ(profiler.WatchCount(), 10u);
    Profiler::Watch watch;
    profiler.GetWatch(watch, 8);
    EXPECT_EQ(watch.profiler, &profiler);
    EXPECT_EQ(watch.index, 8u);
    EXPECT_STREQ(Profiler::PhaseNames[2], "RenderQueue");
}

class DCProfilerTest : public Test::DiagnosticsDataFixture {
protected:
    void SetUp() override {
        DiagnosticsDataFixture::SetUp();
        window_ = new ProfilerWindow;
        ui_.AddDiagnosticWindow(window_);
        graph_ = window_->ProfilerComponent();
        profiler_.Init();
    }

    Profiler profiler_;
    ProfilerWindow* window_ = nullptr;
    DCProfiler* graph_ = nullptr;
};

TEST_F(DCProfilerTest, WindowSitsAtTheBottomLeftAndSamplesNothingWithoutAProfiler) {
    EXPECT_TRUE(Testing::near(window_->Size(), Vector2(400, 300)));
    EXPECT_TRUE(Testing::near(window_->Position(), Vector2(0, 300)));
    EXPECT_EQ(window_->AlignmentX(), 0u);
    EXPECT_EQ(window_->AlignmentY(), 1u);
    EXPECT_EQ(graph_->Profiler(), nullptr);   // the Game reports none
    for (int frame = 0; frame < 60; ++frame) {
        graph_->Update(1.0f / 60.0f);
    }
    EXPECT_EQ(graph_->SampleCount(), 0u);
}

TEST_F(DCProfilerTest, AtSixtyFramesASecondEachHistoryKeepsFiveSecondsAndOneOlderSample) {
    graph_->Profiler(&profiler_);
    ASSERT_EQ(graph_->WatchHistoryCount(), 7u);
    for (int frame = 0; frame < 600; ++frame) {
        profiler_.Watches()[0] = float(frame);
        graph_->Update(1.0f / 60.0f);
    }
    const DCProfiler::History& history = graph_->WatchHistory(0);
    // The timer restarts at 0 once past 0.1 s, and six frames of 1/60 s add up to no more
    // than that: a sample every seventh frame, 43 in five seconds and the one past them.
    EXPECT_EQ(history.Size(), 44u);
    unsigned older = 0;
    float previousAge = -1.0f;
    for (const DCProfiler::TimeData* sample : history) {
        EXPECT_GT(sample->age, previousAge);   // newest first
        previousAge = sample->age;
        older += sample->age > 1.0f ? 1 : 0;
    }
    EXPECT_EQ(older, 1u);
    EXPECT_GT(history.Back()->age, 1.0f);
    EXPECT_LT(history.Back()->age, 1.0f + 0.2f * 0.2f);
    EXPECT_GT(history.Front()->value, 590.0f);

    // Pruned samples are reused: the pool stops growing once the histories are full.
    const unsigned made = graph_->SampleCount();
    for (int frame = 0; frame < 120; ++frame) {
        graph_->Update(1.0f / 60.0f);
    }
    EXPECT_LE(graph_->SampleCount(), made + 7u);
}

TEST_F(DCProfilerTest, LinesRunFromTheGraphEdgeToTheNewestValueAndAreCutAtAgeOne) {
    graph_->Profiler(&profiler_);
    const unsigned watches = profiler_.WatchCount();
    const auto expectOnBottomEdge = [&](unsigned from, const char* when) {
        const auto& vertices = graph_->Vertices();
        for (unsigned i = from; i < vertices.size(); ++i) {
            EXPECT_EQ(vertices[i].position.y, -1.0f) << when << ", vertex " << i;
        }
    };

    // All watches at 0: scaled against 1, every line on the bottom edge.
    for (int frame = 0; frame < 30; ++frame) {
        graph_->Update(1.0f / 60.0f);
    }
    graph_->Render();
    expectOnBottomEdge(8, "all at zero");

    for (int frame = 0; frame < 600; ++frame) {
        profiler_.Watches()[0] = float(frame);
        graph_->Update(1.0f / 60.0f);
    }
    graph_->Render();
    const auto& vertices = graph_->Vertices();
    const unsigned perLine = 2 + 2 * (graph_->WatchHistory(0).Size() - 1);
    ASSERT_EQ(vertices.size(), 8 + watches * perLine);
    for (unsigned i = 0; i < 8; ++i) {
        EXPECT_EQ(vertices[i].position.x, 0.0f);
        EXPECT_EQ(vertices[i].position.y, 0.0f);
        EXPECT_EQ(vertices[i].colour, 0xFFFFFFFFu);
    }
    // Watch 0 rises: its newest value is the largest, at the graph's top, drawn from the
    // left edge; older values lie lower, and the last segment ends exactly at age 1.
    const PositionColorVertex* line = &vertices[8];
    EXPECT_EQ(line[0].position.x, 0.0f);
    EXPECT_EQ(line[0].position.y, 0.0f);
    EXPECT_EQ(line[1].position.y, 0.0f);
    for (unsigned i = 2; i + 1 < perLine; i += 2) {
        EXPECT_LE(line[i].position.x, line[i + 1].position.x) << "segment " << i / 2;
        EXPECT_GE(line[i].position.y, line[i + 1].position.y) << "segment " << i / 2;
    }
    EXPECT_EQ(line[perLine - 1].position.x, 1.0f);
    EXPECT_GT(line[perLine - 1].position.y, -1.0f);
    EXPECT_EQ(line[0].colour, graph_->WatchColor(0).ColorU32());
    // The other watches stay at 0, on the bottom edge.
    expectOnBottomEdge(8 + perLine, "others at zero");
}

TEST_F(DCProfilerTest, WatchesAddedLaterGetHistoriesAndColours) {
    graph_->Profiler(&profiler_);
    profiler_.RegisterUserWatches(2);
    graph_->Update(0.2f);
    EXPECT_EQ(graph_->WatchHistoryCount(), 9u);
    EXPECT_EQ(graph_->WatchHistory(8).Size(), 1u);
    graph_->WatchColor(8, Color(0, 0, 1, 1));
    EXPECT_EQ(graph_->WatchColor(8).b, 1.0f);
    graph_->WatchColor(50, Color(0, 0, 1, 1));   // no such watch: ignored
}

}  // namespace
}  // namespace Talvek
