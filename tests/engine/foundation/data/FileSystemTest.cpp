#include <gtest/gtest.h>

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

}  // namespace
}  // namespace Talvek
