#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/foundation/data/FileSystem.h"

namespace Talvek {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FileSystemTest, WriteFileReplacesTheWholeFileOrLeavesTheOldOne) {
    const fs::path dir = fs::temp_directory_path() / ("filesystem-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path path = dir / "data.bin";
    std::ofstream(path) << "an older and longer file";
    const std::string bytes("new\0bytes", 9);
    ASSERT_TRUE(FileSystem::WriteFile(path.string(), bytes.data(), bytes.size()));
    EXPECT_EQ(contents(path), bytes);

    // A folder in the way of the temporary file: the write fails and the file stays.
    fs::create_directory(path.string() + ".tmp" + std::to_string(::getpid()));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(FileSystem::WriteFile(path.string(), "x", 1));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(path.string() + ": cannot be written"), std::string::npos);
    EXPECT_EQ(contents(path), bytes);
    fs::remove_all(dir);
}

FileSystem::WriteStep killAt = FileSystem::WriteStep::Opened;

void dieAtTheChosenStep(FileSystem::WriteStep step) {
    if (step == killAt) {
        ::_exit(9);
    }
}

// A writer killed after each step of its write, in a child process: before the rename the
// old file is whole and the temporary is left, after it the new file is whole; the next start's
// clean-up leaves no debris either way, and keeps a live writer's temporary.
TEST(FileSystemTest, AWriterKilledAtAnyStepLeavesOneWholeFileAndTheNextStartClearsItsDebris) {
    const fs::path dir = fs::temp_directory_path() / ("filesystem-kill-" + std::to_string(::getpid()));
    const fs::path path = dir / "GameData.bin";
    const std::string older(1024, 'o');
    const std::string newer(1024, 'n');
    const struct {
        FileSystem::WriteStep step;
        bool replaced;
    } cases[] = {
        {FileSystem::WriteStep::Opened, false},
        {FileSystem::WriteStep::Written, false},
        {FileSystem::WriteStep::Synced, false},
        {FileSystem::WriteStep::Renamed, true},
    };
    for (const auto& kill : cases) {
        SCOPED_TRACE(static_cast<int>(kill.step));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(path, std::ios::binary) << older;
        killAt = kill.step;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FileSystem::WriteStepHook(&dieAtTheChosenStep);
            static_cast<void>(FileSystem::WriteFile(path.string(), newer.data(), newer.size()));
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 9);
        EXPECT_EQ(contents(path), kill.replaced ? newer : older);

        const std::string ours = path.string() + ".tmp" + std::to_string(::getpid());
        std::ofstream(ours) << "a live writer's";
        testing::internal::CaptureStderr();
        EXPECT_EQ(FileSystem::RemoveTemporaries(path.string()), kill.replaced ? 0u : 1u);
        static_cast<void>(testing::internal::GetCapturedStderr());
        fs::remove(ours);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace Talvek
