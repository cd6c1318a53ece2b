// A headless frame of the diagnostics layer: the UI camera's target read back after the
// render queue has drawn a console window and a profiler graph.
#include <gtest/gtest.h>

#include "engine/diagnostics/ConsoleWindow.h"
#include "engine/diagnostics/DCConsole.h"
#include "engine/diagnostics/DCProfiler.h"
#include "engine/diagnostics/DCVariableTracker.h"
#include "engine/diagnostics/DiagnosticsUI.h"
#include "engine/diagnostics/Profiler.h"
#include "engine/diagnostics/ProfilerWindow.h"
#include "engine/diagnostics/VariableWindow.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/RenderQueue.h"
#include "engine/graphics/device/RenderTarget.h"
#include "tests/engine/graphics/render/RenderFixture.h"

namespace Talvek {
namespace {

std::string formatInt(void* data) { return std::to_string(*static_cast<int*>(data)); }

using Test::Near;
using Test::Rgba;

class DiagnosticsDrawTest : public Test::RenderFixture {
protected:
    static constexpr unsigned ScreenWidth = 800;
    static constexpr unsigned ScreenHeight = 600;

    void SetUp() override {
        RenderFixture::SetUp();
        graphics_.Size(Vector2(ScreenWidth, ScreenHeight));
        graphics_.ApplyChanges();
        ASSERT_EQ(graphics_.Size().x, float(ScreenWidth));
        ui_ = std::make_unique<DiagnosticsUI>(&graphics_, materials_.get(), &queue_);
        ui_->Init();
    }
    void TearDown() override {
        ui_->Deinit();
        ui_.reset();
        RenderFixture::TearDown();
    }

    // One frame as the game runs it: the update side fills, the handshake swaps, the main
    // thread draws.
    void frame(float dt) {
        ui_->Update(dt);
        ui_->Render();
        queue_.SwapQueue(nullptr);
        queue_.Draw();
    }
    Rgba pixel(unsigned x, unsigned y) { return Pixel(ui_->RenderTarget()->ColorTexture_(), x, y); }
    // The largest green value in a box of the target (text is white, panels dark grey).
    int brightest(unsigned x0, unsigned x1, unsigned y0, unsigned y1) {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(graphics_.Device_()->ReadLevel(ui_->RenderTarget()->ColorTexture_(), 0, pixels));
        int best = 0;
        for (unsigned y = y0; y <= y1; ++y) {
            for (unsigned x = x0; x <= x1; ++x) {
                best = std::max(best, int(pixels[(size_t(y) * ScreenWidth + x) * 4 + 1]));
            }
        }
        return best;
    }

    RenderQueue queue_{&graphics_, 2};
    std::unique_ptr<DiagnosticsUI> ui_;
};

TEST_F(DiagnosticsDrawTest, PanelsSitTenPixelsInsideTheirWindowsTextAndGraphWhereLaidOut) {
    // Without a mouse the cursor reads as the screen centre: both windows keep clear of it,
    // so neither is hovered. The console at the top-left corner, the graph on the right.
    auto* console = new ConsoleWindow;
    ui_->AddDiagnosticWindow(console);
    console->Size(Vector2(380, 280));
    auto* graphWindow = new ProfilerWindow;
    ui_->AddDiagnosticWindow(graphWindow);
    graphWindow->Size(Vector2(390, 290));
    graphWindow->AlignmentX(1);
    graphWindow->Position(Vector2(390, 290));   // x 410..800, y 310..600
    Profiler profiler;
    profiler.Init();
    graphWindow->ProfilerComponent()->Profiler(&profiler);
    graphWindow->ProfilerComponent()->WatchColor(0, Color(1, 0, 0, 1));
    profiler.Watches()[0] = 5.0f;   // the largest value: the line runs along the graph's top
    auto* variables = new VariableWindow;   // top-right: x 650..800, 60 pixels high
    ui_->AddDiagnosticWindow(variables);
    variables->AlignmentX(1);
    variables->Position(Vector2(150, 0));
    int frames = 0;
    variables->VariableTracker()->AddVariable("Frames", &frames, formatInt, 0.0f);
    console->Console()->AddLine("first");
    console->Console()->AddLine("second");
    console->Console()->AddLine("third");
    ui_->Visible(true);

    for (int i = 0; i < 20; ++i) {
        frame(0.11f);   // one sample a frame, each 0.022 older than the one after it
    }

    // Panel colour (0.2, 0.2, 0.2) at alpha 0.85 over a cleared, transparent target.
    const Rgba panel{43, 43, 43, 217};
    const Rgba clear{0, 0, 0, 0};
    struct Probe {
        const char* where;
        unsigned x, y;
        Rgba expected;
    };
    const Probe probes[] = {
        {"console corner margin", 5, 5, clear},
        {"console panel", 12, 12, panel},
        {"console panel centre", 190, 140, panel},
        {"right of the console panel", 375, 140, clear},
        {"below the console panel", 190, 275, clear},
        {"graph panel", 422, 588, panel},
        {"left of the graph window", 405, 450, clear},
    };
    for (const Probe& probe : probes) {
        EXPECT_TRUE(Near(pixel(probe.x, probe.y), probe.expected)) << probe.where;
    }

    // The watch's line: along the graph's top edge (20 pixels below the window's top at
    // y 310) from its left edge (x 430) to the age of the oldest sample (0.418 of 340, so
    // x 572), its label at the line's left end. The line lies on a pixel boundary: either
    // row next to it may hold it.
    Rgba line = pixel(540, 329);
    if (pixel(540, 330).r > line.r) {
        line = pixel(540, 330);
    }
    EXPECT_GT(line.r, 200) << "red line";
    EXPECT_LT(line.g, 60);
    EXPECT_TRUE(Near(pixel(540, 340), panel)) << "below the line";
    EXPECT_TRUE(Near(pixel(600, 329), panel)) << "past the oldest sample";
    EXPECT_GT(brightest(435, 500, 322, 338), 150) << "label of the watch";
    // The other watches stay at 0: their lines run along the graph's bottom edge (y 580).
    EXPECT_GT(std::max(pixel(540, 579).g, pixel(540, 580).g), 100);

    // Console lines 16 pixels apart ((280 - 40) / 15) from 20 pixels below the window's
    // top, the newest at the bottom: "third" centred at y 252, "first" at 220, the top
    // lines empty; the text starts at the 20-pixel margin.
    EXPECT_GT(brightest(20, 120, 245, 259), 150) << "bottom line";
    EXPECT_GT(brightest(20, 120, 213, 227), 150) << "third line from the bottom";
    EXPECT_LT(brightest(20, 120, 20, 200), 60) << "empty lines above";
    EXPECT_LT(brightest(10, 19, 213, 259), 60) << "left margin";

    // The tracked value's line is centred 30 pixels below its window's top, over its panel.
    EXPECT_GT(brightest(670, 780, 22, 38), 150) << "tracked value";
    EXPECT_TRUE(Near(pixel(720, 48), panel)) << "tracker panel: 40 + 20 pixels high, less 10 each side";
    EXPECT_TRUE(Near(pixel(720, 52), clear)) << "below the tracker panel";
}

TEST_F(DiagnosticsDrawTest, HiddenUIQueuesNothingAndAResizeRebuildsTheProjection) {
    ui_->AddDiagnosticWindow(new ConsoleWindow);
    frame(0.016f);
    EXPECT_EQ(queue_.ObjectsDrawn(), 0u);

    ui_->Visible(true);
    graphics_.Size(Vector2(1000, 500));
    graphics_.ApplyChanges();
    frame(0.016f);
    EXPECT_GT(queue_.ObjectsDrawn(), 0u);
    EXPECT_FLOAT_EQ(ui_->Camera()->Projection()[0][0], 2.0f / 1000.0f);
    EXPECT_FLOAT_EQ(ui_->Camera()->Projection()[1][1], 2.0f / 500.0f);
}

}  // namespace
}  // namespace Talvek
