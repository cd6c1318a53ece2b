// mapbake: bakes a text map into the baked form; status 1 with the file and the fault on
// standard error for a bad source or output, 2 for a wrong command line, and no output on
// any failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ToolRun.h"

namespace {

namespace fs = std::filesystem;

class MapBakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("mapbake-test-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const std::string& text) const {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::string read(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path dir_;
};

TEST_F(MapBakeTest, BakesATextMapIntoItsBakedLayout) {
    const std::string source = write("two.map", "2 1 2\n129 192\n32768 31744\n0\n");
    const std::string output = (dir_ / "two.baked").string();
    std::string errors;
    ASSERT_EQ(Talvek::Test::RunTool("mapbake", {source, output}, errors), 0) << errors;
    const std::string bytes = read(output);
    ASSERT_EQ(bytes.size(), 54u);
    uint32_t header[8] = {};
    std::memcpy(header, bytes.data(), sizeof(header));
    EXPECT_EQ(std::vector<uint32_t>(header, header + 8), (std::vector<uint32_t>{2, 1, 2, 4, 32, 38, 46, 34}));
    EXPECT_EQ(uint8_t(bytes[32]), 129);     // cell flags
    EXPECT_EQ(uint8_t(bytes[33]), 192);
    EXPECT_EQ(uint8_t(bytes[37]), 124);     // height code of cell (1, 0)
    EXPECT_EQ(uint8_t(bytes[38 + 1]), 129); // sub-cell (1, 0): walkable, east wall of cell 0
    EXPECT_EQ(uint8_t(bytes[38 + 2]), 192); // sub-cell (2, 0): cell 1 is water
}

TEST_F(MapBakeTest, FailuresReportTheFileAndWriteNothing) {
    const std::string good = write("good.map", "1 1 1\n128\n32768\n0\n");
    const std::string bad = write("bad.map", "1 1 1\n12x\n32768\n0\n");
    const std::string output = (dir_ / "out.map").string();
    const std::string blocked = write("plain-file", "") + "/out.map";  // a folder that is a file
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string reason;
        std::string target;
    };
    const Case cases[] = {
        {{}, 2, "usage: mapbake", output},
        {{good}, 2, "usage: mapbake", output},
        {{good, output, "extra"}, 2, "usage: mapbake", output},
        {{(dir_ / "missing.map").string(), output}, 1, (dir_ / "missing.map").string() + ": no such file", output},
        {{bad, output}, 1, bad + ": the flag of cell (0, 0) \"12x\"", output},
        {{good, blocked}, 1, blocked + ": cannot be written", blocked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::string errors;
        EXPECT_EQ(Talvek::Test::RunTool("mapbake", c.arguments, errors), c.status);
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        EXPECT_FALSE(fs::exists(c.target));
    }
}

}  // namespace
