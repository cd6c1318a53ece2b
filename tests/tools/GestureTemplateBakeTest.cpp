#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TestPaths.h"
#include "tests/support/ToolRun.h"

namespace Talvek {
namespace {

namespace fs = std::filesystem;

class GestureTemplateBakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("talvek-gesture-bake-" + std::to_string(getpid()));
        fs::create_directories(folder_ / "Templates");
        fs::copy_file(fs::path(Talvek::Test::SourceDir()) / "data/Murnwel/Settings.mwv", folder_ / "Settings.mwv");
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Bakes a template source written into Templates/; the exit status, errors and output.
    int bake(const std::string& yaml, std::string& errors, std::string& output) {
        const fs::path source = folder_ / "Templates" / "Shape.gesture.yml";
        const fs::path target = folder_ / "Templates" / "Shape.gst";
        std::ofstream(source) << yaml;
        const int status = Talvek::Test::RunTool("talvek-bake", {"gesture", source.string(), target.string()}, errors);
        std::ifstream file(target);
        std::stringstream text;
        text << file.rdbuf();
        output = text.str();
        return status;
    }

    fs::path folder_;
};

// A V as small as the shipped sources, whose resampled points lie closer together than the
// sample distance: every one of them stays, the end point included, so the vertex stays in
// the middle.
TEST_F(GestureTemplateBakeTest, AShapeIsResampledNormalisedAndMeasured) {
    std::string errors, output;
    ASSERT_EQ(bake("GestureTemplate:\n  Kind: 4\n  Divisor: 12\n  Closed: false\n  Mask: 16\n  Samples: 21\n"
                   "  Points: [-0.5, 0.5, 0, -0.5, 0.5, 0.5]\n",
                   errors, output),
              0)
        << errors;
    std::istringstream lines(output);
    std::string line;
    std::vector<std::string> header;
    for (int i = 0; i < 7 && std::getline(lines, line); ++i) {
        header.push_back(line);
    }
    ASSERT_EQ(header.size(), 7u);
    EXPECT_EQ(header[0], "4");
    EXPECT_EQ(header[1], "12");
    EXPECT_EQ(header[4], "0");
    EXPECT_EQ(header[5], "16");
    EXPECT_EQ(header[6], "#Samples");
    EXPECT_GT(std::stof(header[3]), 0.0f);   // the V's one sharp turn
    int points = 0;
    float low = 1e9f, high = -1e9f;
    float vertexX = 0.0f, vertexY = 1e9f;
    for (float x, y; lines >> x >> y; ++points) {
        low = std::min({low, x, y});
        high = std::max({high, x, y});
        if (y < vertexY) {
            vertexX = x;
            vertexY = y;
        }
    }
    EXPECT_EQ(points, 21);
    EXPECT_NEAR(vertexX, 0.5f, 1e-4f);
    EXPECT_NEAR(low, 0.0f, 1e-4f);   // the unit frame: the longer side runs from 0 to 1
    EXPECT_NEAR(high, 1.0f, 1e-4f);
}

TEST_F(GestureTemplateBakeTest, BadSourcesNameTheFileAndTheKey) {
    struct Case {
        const char* name;
        std::string yaml;
        const char* fault;
    };
    const std::string head = "GestureTemplate:\n  Kind: 2\n  Divisor: 12\n  Mask: 4\n";
    const Case cases[] = {
        {"an open triangle said to be closed", head + "  Closed: true\n  Points: [0, 1, -1, -1, 1, -1]\n", "Closed"},
        {"a closed triangle said to be open", head + "  Closed: false\n  Points: [0, 1, -1, -1, 1, -1, 0, 1]\n",
         "Closed"},
        {"one point", head + "  Closed: false\n  Points: [0, 1]\n", "Points"},
        {"no divisor", "GestureTemplate:\n  Kind: 2\n  Mask: 4\n  Points: [0, 1, 1, 1]\n", "Divisor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string errors, output;
        EXPECT_EQ(bake(c.yaml, errors, output), 1);
        EXPECT_NE(errors.find("Shape.gesture.yml"), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.fault), std::string::npos) << errors;
    }
    fs::remove(folder_ / "Settings.mwv");
    std::string errors, output;
    EXPECT_EQ(bake(head + "  Closed: false\n  Points: [0, 1, 1, 1]\n", errors, output), 1);
    EXPECT_NE(errors.find("Settings"), std::string::npos) << errors;
}

}  // namespace
}  // namespace Talvek
