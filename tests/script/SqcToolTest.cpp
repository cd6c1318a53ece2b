// The sqc tool: compiles a script file into a stream the reader accepts; a script with an
// error gives exit code 1, the file, line and message, and no output file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/script/ScriptFixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path sqcPath() {
    char self[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? fs::path(std::string(self, size_t(n))).parent_path() / "sqc" : fs::path("sqc");
}

// Runs sqc with the arguments; returns its exit code and fills errors with its stderr.
int runSqc(const std::vector<std::string>& args, std::string& errors) {
    const fs::path errFile = fs::temp_directory_path() / ("sqc-test-" + std::to_string(getpid()) + ".err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all = {sqcPath().string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(errFile);
    errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    fs::remove(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
