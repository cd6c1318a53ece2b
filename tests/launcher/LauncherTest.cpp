// The built launcher in the game data folder with no way to open its window (no EGL vendor
// library), so every game start fails at once with the window error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/FreshFolder.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

TEST(LauncherTest, OnlyTheWholeWordEditorSkipsTheGameAndTheExitCodeIsTheStartResult) {
    const fs::path home = Talvek::Test::FreshFolder("quillmoor-launcher");
    // A HOME of its own keeps the runs away from the real user's files.
    const std::vector<std::string> environment = {"HOME=" + home.string(),
                                                  "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent"};
    struct Case {
        std::vector<std::string> args;
        bool game;
    };
    // Only a single argument that equals "-editor" exactly skips the game. Another case, a
    // shortened word, a space on either side or a second argument starts it, and so does an empty
    // argument.
    const Case cases[] = {
        {{"-editor"}, false}, {{}, true},        {{""}, true},        {{"-editor "}, true},
        {{"-EDITOR"}, true},  {{"-edit"}, true}, {{"-editor", "x"}, true}, {{" -editor"}, true},
    };
    for (const Case& c : cases) {
        // The quotes make the spaces in " -editor" and "-editor " visible in a failure message.
        const std::string shown = c.args.empty() ? "(none)" : "\"" + c.args[0] + "\"" + (c.args.size() > 1 ? " ..." : "");
        SCOPED_TRACE(shown);
        const Talvek::Test::ProgramResult result = Talvek::Test::RunProgram(
            Talvek::Test::ProgramDir() + "/Quillmoor", c.args, Talvek::Test::DataDir(), environment);
        if (c.game) {
            // The window error proves that a game start was tried, and its failure must come out
            // as exit code 1.
            EXPECT_NE(result.errors.find("There was an error with the window system."), std::string::npos)
                << result.errors;
            EXPECT_EQ(result.exitCode, 1);
        } else {
            // No error output means that the start, which cannot succeed here, was not even tried.
            EXPECT_EQ(result.errors, "");
            EXPECT_EQ(result.exitCode, 0);
        }
    }
    fs::remove_all(home);
}

}  // namespace
