#include <gtest/gtest.h>

#include <string>

#include "engine/diagnostics/DCVariableTracker.h"
#include "engine/diagnostics/DiagnosticsUI.h"
#include "engine/diagnostics/VariableWindow.h"
#include "engine/graphics/ui/BitmapText.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "tests/engine/diagnostics/DiagnosticsFixture.h"
#include "tests/engine/foundation/math/GeometryExpect.h"

namespace Talvek {
namespace {

std::string formatInt(void* data) { return std::to_string(*static_cast<int*>(data)); }

class DCVariableTrackerTest : public Test::DiagnosticsDataFixture {
protected:
    void SetUp() override {
        DiagnosticsDataFixture::SetUp();
        window_ = new VariableWindow;
        ui_.AddDiagnosticWindow(window_);
        tracker_ = window_->VariableTracker();
    }

    std::string text(unsigned i) const { return tracker_->Texts()[i]->Text(); }

    VariableWindow* window_ = nullptr;
    DCVariableTracker* tracker_ = nullptr;
};

TEST_F(DCVariableTrackerTest, WindowHeightFollowsTheVariables) {
    EXPECT_TRUE(Testing::near(window_->Size(), Vector2(150, 150)));   // until the first update
    tracker_->Update(0.1f);
    EXPECT_TRUE(Testing::near(window_->Size(), Vector2(150, 40)));
    int a = 0, b = 0;
    tracker_->AddVariable("a", &a, formatInt, 1.0f);
    tracker_->AddVariable("b", &b, formatInt, 1.0f);
    tracker_->Update(0.1f);
    EXPECT_TRUE(Testing::near(window_->Size(), Vector2(150, 80)));
}

TEST_F(DCVariableTrackerTest, ValueRefreshesOnlyOnceItsIntervalHasPassed) {
    int value = 0;
    tracker_->AddVariable("Value", &value, formatInt, 0.5f);
    ASSERT_EQ(tracker_->Texts().size(), 1u);   // added after Init: its text made at once

    // The value changes before every 0.25 s update; the text shows it at the first update,
    // then only once more than 0.5 s have passed since the last refresh.
    const int shown[] = {0, 0, 0, 3, 3, 3, 6};
    for (int step = 0; step < 7; ++step) {
        value = step;
        tracker_->Update(0.25f);
        EXPECT_EQ(text(0), "Value: " + std::to_string(shown[step])) << "update " << step;
    }
}

TEST_F(DCVariableTrackerTest, DeinitThenInitRebuildsOneTextPerVariable) {
    int value = 1;
    tracker_->AddVariable("x", &value, formatInt, 0.1f);
    tracker_->AddVariable("y", &value, nullptr, 0.1f, "kept");
    tracker_->Deinit();
    EXPECT_TRUE(tracker_->Texts().empty());
    tracker_->Init();
    ASSERT_EQ(tracker_->Texts().size(), 2u);
    tracker_->Update(0.2f);
    EXPECT_EQ(text(0), "x: 1");
    EXPECT_EQ(text(1), "y: ");
    EXPECT_EQ(tracker_->Variables()[1].tag, "kept");
}

}  // namespace
}  // namespace Talvek
