// The game's name on the splash and on the main menu, as baked from data/: the title picture's
// letters (the text layer's gold glyphs) stand where each screen places the name, as letters
// with gaps between them rather than a bar of one colour. The frames are kept as
// build/artifacts/Title-<screen>.png.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "tests/game/framework/TemporaryHome.h"
#include "tests/game/ui/UILevelFixture.h"

namespace Quillmoor {
namespace {

struct TitleCase {
    const char* screen;
    const char* world;
    float y;   // the name's middle in the UI plane, as the screen's data places it
};

void PrintTo(const TitleCase& title, std::ostream* out) { *out << title.screen; }

// The ink of the title's letters (Textures/UI/Words/Title.tex.yml).
bool gold(const Test::Pixel& p) { return std::abs(p.r - 240) <= 30 && std::abs(p.g - 200) <= 30 && std::abs(p.b - 110) <= 40; }

class TitleTest : public Test::UILevelFixture, public testing::WithParamInterface<TitleCase> {
protected:
    Quillmoor::Test::TemporaryHome home_;
};

TEST_P(TitleTest, TheScreenShowsTheNameInLetters) {
    start(GetParam().world);
    ASSERT_NE(world(), nullptr);
    runFor(1.5f);   // past the menu's opening fade
    const std::vector<uint8_t> pixels = readFrame();
    saveFrame(pixels, std::string("Title-") + GetParam().screen + ".png");
    // The picture spans 0.6 of the screen's height across and 0.12 up: at 4:3, x within ±0.45.
    int inked = 0, changes = 0;
    bool last = false;
    for (float x = -0.45f; x <= 0.45f; x += 2.0f / WIDTH) {
        bool column = false;
        for (float dy = -0.08f; dy <= 0.08f; dy += 2.0f / HEIGHT) {
            column = column || gold(at(pixels, x, GetParam().y + dy));
        }
        inked += column ? 1 : 0;
        changes += column != last ? 1 : 0;
        last = column;
    }
    const int columns = int(0.9f * WIDTH / 2.0f);
    EXPECT_GT(inked, columns / 5) << "gold letters stand there";
    EXPECT_LT(inked, columns * 9 / 10) << "with gaps between them";
    EXPECT_GE(changes, 12) << "nine letters, each begun and ended";
    EXPECT_FALSE(gold(at(pixels, 0.0f, GetParam().y - 0.3f))) << "and nothing gold below them";
}

INSTANTIATE_TEST_SUITE_P(SplashAndMenu, TitleTest,
                         testing::Values(TitleCase{"Splash", "Data/Worlds/Splash.wld.bin", 0.1f},
                                         TitleCase{"MainMenu", "Data/Worlds/MainMenu.wld.bin", 0.72f}),
                         [](const testing::TestParamInfo<TitleCase>& title) { return std::string(title.param.screen); });

}  // namespace
}  // namespace Quillmoor
