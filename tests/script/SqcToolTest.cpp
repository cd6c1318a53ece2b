// The sqc tool: compiles a script file into a stream the reader accepts; a script with an
// error gives exit code 1, the file, line and message, and no output file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/script/ScriptFixture.h"
#include "tests/support/ToolRun.h"

namespace {

namespace fs = std::filesystem;

fs::path sqcPath() { return Talvek::Test::ToolPath("sqc"); }

// Runs sqc with the arguments; returns its exit code and fills errors with its stderr.
int runSqc(const std::vector<std::string>& args, std::string& errors) { return Talvek::Test::RunTool("sqc", args, errors); }

class SqcTool : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(sqcPath())) {
            GTEST_SKIP() << "sqc is not built next to the tests";
        }
        dir_ = fs::temp_directory_path() / ("sqc-test-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, const std::string& text) {
        fs::path p = dir_ / name;
        std::ofstream(p) << text;
        return p;
    }

    fs::path dir_;
};

TEST_F(SqcTool, CompiledFileLoadsAndRuns) {
    fs::path src = write("level.nut", "function main() { return \"opened\" }\n");
    fs::path out = dir_ / "level.cnut";
    std::string errors;
    ASSERT_EQ(runSqc({src.string(), "-o", out.string()}, errors), 0) << errors;
    std::ifstream in(out, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    HSQUIRRELVM v = ScriptTest::OpenMachine();
    ASSERT_EQ(ScriptTest::ReadStream(v, bytes), SQ_OK);
    sq_pushroottable(v);
    ASSERT_EQ(sq_call(v, 1, SQFalse, SQFalse), SQ_OK);
    sq_pop(v, 1);
    EXPECT_EQ(ScriptTest::Run(v, "return main()").value, "\"opened\"");
    sq_close(v);
}

TEST_F(SqcTool, ScriptErrorsAndBadArgumentsFail) {
    fs::path src = write("broken.nut", "local a = 1\nlocal = 2\n");
    fs::path out = dir_ / "broken.cnut";
    std::string errors;
    EXPECT_EQ(runSqc({src.string(), "-o", out.string()}, errors), 1);
    EXPECT_NE(errors.find("broken.nut:2:"), std::string::npos) << errors;
    EXPECT_NE(errors.find("expected 'IDENTIFIER'"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(out));

    EXPECT_EQ(runSqc({(dir_ / "missing.nut").string(), "-o", out.string()}, errors), 2);
    EXPECT_EQ(runSqc({src.string()}, errors), 2);
}

}  // namespace
