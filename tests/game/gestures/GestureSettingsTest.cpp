#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/foundation/data/DataLocation.h"
#include "fuzz/GestureSettingsFuzzBody.h"
#include "game/gestures/GestureRecognizer.h"
#include "game/gestures/GestureSettings.h"
#include "tests/game/gestures/GestureStrokes.h"
#include "tests/support/FreshFolder.h"
#include "tests/support/Mutator.h"
#include "tests/support/TestPaths.h"

namespace Quillmoor {
namespace {

// Seventeen numbered lines, the folder and the word, then whatever follows.
std::string settingsText(const std::string& rest) {
    std::string text;
    for (int line = 1; line <= 17; ++line) {
        text += std::to_string(line) + ".5\n";
    }
    return text + "Folder/\nWord\n" + rest;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(GestureSettingsTest, NumbersAreTheFirstOnTheirLineAndNamesFollowEachSamplesLine) {
    GestureSettings settings;
    std::string text = settingsText(
        "# Samples\n#samples\nNotAName.gst\n#Samples\nOne.gst trailing words\nTwo.gst\nab\nLost.gst\n"
        "#SamplesX\nLost2.gst\n#Samples\n  Three.gst\n#end\nLost3.gst\n");
    text.replace(0, 3, "0.05 and a remark");
    const std::vector<std::string> names = settings.ReadSettings(text);
    EXPECT_FLOAT_EQ(settings.sampleDistance, 0.05f);
    EXPECT_EQ(settings.minimumPoints, 2);   // "2.5" as an integer
    EXPECT_FLOAT_EQ(settings.measureTolerance, 15.5f);
    EXPECT_EQ(settings.templateFolder, "Folder/");
    EXPECT_EQ(settings.word19, "Word ");
    EXPECT_EQ(names, (std::vector<std::string>{"One.gst", "Two.gst", "Three.gst"}));
}

TEST(GestureSettingsTest, AShortFileIsReadAsFarAsItGoesAndReplacesEverything) {
    GestureSettings settings;
    settings.templates.resize(3);
    settings.errorScale = 9;
    const std::vector<std::string> names = settings.ReadSettings("0.25\r\n7\n");
    EXPECT_FLOAT_EQ(settings.sampleDistance, 0.25f);
    EXPECT_EQ(settings.minimumPoints, 7);
    EXPECT_EQ(settings.errorScale, 0.0f);
    EXPECT_TRUE(settings.templates.empty());
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(settings.ReadSettings("").empty());
}

TEST(GestureSettingsTest, TemplatePointsComeFromEverySamplesSection) {
    const GestureTemplate t = GestureSettings::ReadTemplate(
        "2\n12.5\n0.25\n0.5\n1\n30\nremark\n#Samples\n0.1 0.2\n  0.3\t0.4\n\n0.9 0.9\n#Samples\n0.5 0.6\n#\n0.7 0.8\n");
    EXPECT_EQ(t.kind, 2);
    EXPECT_FLOAT_EQ(t.divisor, 12.5f);
    EXPECT_FLOAT_EQ(t.measureA, 0.25f);
    EXPECT_FLOAT_EQ(t.measureB, 0.5f);
    EXPECT_EQ(t.closed, 1);
    EXPECT_EQ(t.kindMask, 30u);
    const GesturePoints expected = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}};
    ASSERT_EQ(t.points.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(t.points[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(t.points[i].y, expected[i].y);
    }
    EXPECT_TRUE(GestureSettings::ReadTemplate("0\n1\n0\n0\n0\n2\n").points.empty());
}

class GestureSettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = Talvek::Test::FreshFolder("talvek-gesture");
        std::filesystem::create_directories(scratch_ / "Murnwel" / "T");
        ASSERT_TRUE(Talvek::DataLocation::Init());
        ASSERT_TRUE(Talvek::DataLocation::AddLocation(scratch_.string()));
    }
    void TearDown() override {
        Talvek::DataLocation::Deinit();
        std::filesystem::remove_all(scratch_);
    }
    void write(const std::string& path, const std::string& text) { std::ofstream(scratch_ / path) << text; }

    std::filesystem::path scratch_;
};

TEST_F(GestureSettingsFileTest, AMissingTemplateIsSkippedAndAMissingSettingsFileFails) {
    GestureSettings settings;
    EXPECT_FALSE(settings.Load());
    std::string text = settingsText("#Samples\nA.gst\nMissing.gst\nB.gst\n");
    text.replace(text.find("Folder/"), 7, "Murnwel/T/");
    write("Murnwel/Settings.mwv", text);
    write("Murnwel/T/A.gst", "1\n1\n0\n0\n0\n2\n#Samples\n0 0\n1 1\n");
    write("Murnwel/T/B.gst", "4\n1\n0\n0\n0\n16\n");
    ASSERT_TRUE(settings.Load());
    ASSERT_EQ(settings.templates.size(), 2u);
    EXPECT_EQ(settings.templates[0].name, "A.gst");
    EXPECT_EQ(settings.templates[0].points.size(), 2u);
    EXPECT_EQ(settings.templates[1].name, "B.gst");
    EXPECT_EQ(settings.templates[1].kind, 4);
}

// Mutated copies of the shipped files read without fault, and the recogniser judges a stroke
// under the mutated numbers with finite measures.
TEST(GestureSettingsTest, MutatedShippedFilesReadAndJudgeWithoutFault) {
    const std::filesystem::path folder = std::filesystem::path(Talvek::Test::DataDir()) / "Murnwel";
    const std::string settingsText = readFile(folder / "Settings.mwv");
    ASSERT_FALSE(settingsText.empty());
    std::vector<std::string> templates;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "Templates")) {
        templates.push_back(readFile(entry.path()));
    }
    ASSERT_FALSE(templates.empty());
    Talvek::Test::Mutator mutator(30);
    const GesturePoints stroke = TestStrokes::MakeStroke(TestStrokes::StrokeShapes()[1], TestStrokes::StrokeStyle());
    for (int run = 0; run < 1500; ++run) {
        GestureSettings settings;
        (void)settings.ReadSettings(mutator.Mutate(settingsText));
        for (const std::string& t : templates) {
            settings.templates.push_back(GestureSettings::ReadTemplate(mutator.Mutate(t)));
        }
        GestureRecognizer recognizer;
        recognizer.Init(&settings);
        recognizer.enabledKinds = ~0u;
        if (!recognizer.Submit(stroke)) {
            continue;
        }
        GestureResult r;
        for (int step = 0; step < 40 && !recognizer.PopResult(r); ++step) {
            recognizer.RunStep();
        }
        ASSERT_TRUE(std::isfinite(r.measureA) && std::isfinite(r.measureB)) << "run " << run;
        ASSERT_FALSE(std::isnan(r.score)) << "run " << run;
    }
}

TEST(GestureSettingsTest, KeptFuzzInputsRunClean) {
    const std::filesystem::path root = std::filesystem::path(Talvek::Test::SourceDir()) / "fuzz";
    size_t count = 0;
    for (const char* folder : {"seeds", "regressions"}) {
        const std::filesystem::path dir = root / folder / "GestureSettings";
        if (!std::filesystem::is_directory(dir)) {
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string input = readFile(entry.path());
            Fuzz::FuzzGestureSettings(reinterpret_cast<const uint8_t*>(input.data()), input.size());
            ++count;
        }
    }
    EXPECT_GE(count, 1u);
}

}  // namespace
}  // namespace Quillmoor
