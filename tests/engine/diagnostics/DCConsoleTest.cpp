#include <gtest/gtest.h>

#include <string>

#include "engine/diagnostics/ConsoleWindow.h"
#include "engine/diagnostics/DCConsole.h"
#include "engine/diagnostics/DiagnosticsUI.h"
#include "engine/graphics/ui/BitmapText.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "tests/engine/diagnostics/DiagnosticsFixture.h"
#include "tests/engine/foundation/math/GeometryExpect.h"

namespace Talvek {
namespace {

class DCConsoleTest : public Test::DiagnosticsDataFixture {
protected:
    void SetUp() override {
        DiagnosticsDataFixture::SetUp();
        window_ = new ConsoleWindow;
        ui_.AddDiagnosticWindow(window_);
        console_ = window_->Console();
    }

    // The line texts from the top, after one update.
    std::vector<std::string> shown() {
        console_->Update(0.016f);
        std::vector<std::string> lines;
        for (BitmapText* text : console_->LineTexts()) {
            lines.push_back(text->Text());
        }
        return lines;
    }

    ConsoleWindow* window_ = nullptr;
    DCConsole* console_ = nullptr;
};

TEST_F(DCConsoleTest, WindowBuildsFifteenLinesOfFiftyEightColumnsAndKeepsTheSetting) {
    EXPECT_TRUE(Testing::near(window_->Size(), Vector2(500, 300)));
    EXPECT_EQ(console_->LineCount(), 15u);
    EXPECT_EQ(console_->ColumnCount(), 58u);
    EXPECT_EQ(console_->LineTexts().size(), 15u);
    EXPECT_EQ(window_->Components().Front(), console_);
    DCConsole later;
    EXPECT_EQ(later.LineCount(), 15u);
    EXPECT_EQ(later.ColumnCount(), 58u);
}

TEST_F(DCConsoleTest, NewestLineIsAtTheBottomAndEmptyLinesFillTheTop) {
    EXPECT_EQ(shown(), std::vector<std::string>(15));
    console_->AddLine("first");
    console_->AddLine("second");
    console_->AddLine("third");
    std::vector<std::string> expected(15);
    expected[12] = "first";
    expected[13] = "second";
    expected[14] = "third";
    EXPECT_EQ(shown(), expected);
}

TEST_F(DCConsoleTest, LongAndManyLinesWrapAndKeepOnlyWhatFits) {
    console_->AddLine(std::string(58, 'a') + std::string(10, 'b') + "\nnext");
    EXPECT_EQ(console_->Lines(), (std::deque<std::string>{"next", std::string(10, 'b'), std::string(58, 'a')}));

    for (int i = 0; i < 20; ++i) {
        console_->AddLine("line " + std::to_string(i));
    }
    ASSERT_EQ(console_->Lines().size(), 15u);
    EXPECT_EQ(console_->Lines().front(), "line 19");
    EXPECT_EQ(console_->Lines().back(), "line 5");
    EXPECT_EQ(shown().front(), "line 5");
}

}  // namespace
}  // namespace Talvek
