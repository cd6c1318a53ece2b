#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/data/FileSystem.h"

namespace Talvek {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& bytes) {
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path());
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
void put32(std::string& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, static_cast<uint16_t>(v >> 16));
}

// A zip archive of stored (uncompressed) entries.
std::string makeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string body;
    std::string directory;
    for (const auto& [name, data] : entries) {
        const auto offset = static_cast<uint32_t>(body.size());
        const uint32_t crc = crc32(data);
        auto header = [&](std::string& out, bool central) {
            put32(out, central ? 0x02014b50u : 0x04034b50u);
            if (central) {
                put16(out, 20);  // made by
            }
            put16(out, 20);  // version needed
            put16(out, 0);   // flags
            put16(out, 0);   // stored
            put16(out, 0);   // time
            put16(out, 0x21);  // date
            put32(out, crc);
            put32(out, static_cast<uint32_t>(data.size()));
            put32(out, static_cast<uint32_t>(data.size()));
            put16(out, static_cast<uint16_t>(name.size()));
            put16(out, 0);  // extra
            if (central) {
                put16(out, 0);  // comment
                put16(out, 0);  // disk
                put16(out, 0);  // internal attributes
                put32(out, 0);  // external attributes
                put32(out, offset);
            }
            out += name;
        };
        header(body, false);
        body += data;
        header(directory, true);
    }
    std::string zip = body + directory;
    put32(zip, 0x06054b50u);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, static_cast<uint16_t>(entries.size()));
    put16(zip, static_cast<uint16_t>(entries.size()));
    put32(zip, static_cast<uint32_t>(directory.size()));
    put32(zip, static_cast<uint32_t>(body.size()));
    put16(zip, 0);
    return zip;
}

std::string bytesOf(const DataLocation& location) {
    return std::string(location.Memory(), location.Size());
}

// Runs each test in a fresh working directory with the virtual file system started there.
class DataLocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        char pattern[] = "/tmp/talvek-data-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::current_path(dir_);
        DataLocation::Deinit();
        ASSERT_TRUE(DataLocation::Init());
    }
    void TearDown() override {
        DataLocation::Deinit();
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }

    fs::path previous_;
    fs::path dir_;
};

TEST_F(DataLocationTest, WorkingDirectoryComesFirstThenLocationsInOrderOfAdding) {
    writeFile("Shared.txt", "working");
    writeFile("Default/Shared.txt", "default");
    writeFile("Default/Only.txt", "default only");
    writeFile("User/Only.txt", "user");
    writeFile("User/Mine.txt", "user only");
    ASSERT_TRUE(DataLocation::AddLocation("Default"));
    ASSERT_TRUE(DataLocation::AddLocation("User"));
    EXPECT_FALSE(DataLocation::AddLocation("Missing"));

    EXPECT_EQ(bytesOf(DataLocation("Shared.txt")), "working");
    EXPECT_EQ(bytesOf(DataLocation("Only.txt")), "default only");
    EXPECT_EQ(bytesOf(DataLocation(std::string("Mine.txt"))), "user only");

    EXPECT_EQ(DataLocation::FindFile("Shared.txt"), "./Shared.txt");
    EXPECT_EQ(DataLocation::FindFile("Only.txt"), "Default/Only.txt");
    EXPECT_EQ(DataLocation::FindFile("Nowhere.txt"), "");
}

TEST_F(DataLocationTest, MissingFilesAndDirectoriesGiveInvalidLocationsAndEmptyFilesValidOnes) {
    writeFile("Folder/File.bin", "x");
    writeFile("Empty.bin", "");

    DataLocation missing("Nowhere.bin");
    EXPECT_TRUE(missing.Invalid());
    EXPECT_EQ(missing.Memory(), nullptr);
    EXPECT_EQ(missing.Size(), 0u);

    EXPECT_TRUE(DataLocation("Folder").Invalid());
    EXPECT_FALSE(DataLocation::Exists("Folder"));
    EXPECT_EQ(DataLocation::FindFile("Folder"), "");
    EXPECT_TRUE(DataLocation::Exists("Folder/File.bin"));

    DataLocation empty("Empty.bin");
    EXPECT_FALSE(empty.Invalid());
    EXPECT_TRUE(static_cast<bool>(empty));
    EXPECT_EQ(empty.Size(), 0u);

    // Paths that climb out of the search path are not data.
    EXPECT_TRUE(DataLocation("../Empty.bin").Invalid());
}

TEST_F(DataLocationTest, LookupsWhileTheFileSystemIsStoppedFailInsteadOfCrashing) {
    writeFile("Here.txt", "here");
    DataLocation::Deinit();
    EXPECT_TRUE(DataLocation("Here.txt").Invalid());
    EXPECT_FALSE(DataLocation::Exists("Here.txt"));
    EXPECT_FALSE(DataLocation::AddLocation("."));
    EXPECT_TRUE(DataLocation::FindFile("Here.txt").empty());
}

TEST_F(DataLocationTest, ZipArchivesOnTheSearchPathAreReadLikeFolders) {
    writeFile("Pack.zip", makeZip({{"Models/Box.txt", "box in zip"}, {"Readme.txt", "hello"}}));
    writeFile("Readme.txt", "outside");
    writeFile("Later/Late.txt", "after the archive");
    ASSERT_TRUE(DataLocation::AddLocation("Pack.zip"));
    ASSERT_TRUE(DataLocation::AddLocation("Later"));

    EXPECT_EQ(bytesOf(DataLocation("Models/Box.txt")), "box in zip");
    EXPECT_EQ(bytesOf(DataLocation("Readme.txt")), "outside");
    EXPECT_TRUE(DataLocation::Exists("Models/Box.txt"));
    EXPECT_FALSE(DataLocation::Exists("Models"));
    // Nothing outside the virtual file system can open a file inside the archive.
    EXPECT_EQ(DataLocation::FindFile("Models/Box.txt"), "");
    // A folder behind the archive is still searched, in its turn.
    EXPECT_EQ(bytesOf(DataLocation("Late.txt")), "after the archive");
    EXPECT_EQ(DataLocation::FindFile("Late.txt"), "Later/Late.txt");
}

TEST_F(DataLocationTest, MemoryFromFilePathAlwaysHandsOverABuffer) {
    writeFile("Sound.raw", std::string("\0\1\2", 3));
    char* memory = nullptr;
    unsigned size = 99;
    EXPECT_TRUE(FileSystem::MemoryFromFilePath("Sound.raw", memory, size));
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(memory, "\0\1\2", 3), 0);
    delete[] memory;

    memory = nullptr;
    EXPECT_FALSE(FileSystem::MemoryFromFilePath("Missing.raw", memory, size));
    EXPECT_EQ(size, 0u);
    EXPECT_NE(memory, nullptr);
    delete[] memory;
}

TEST(DataLocationMemoryTest, EmptyBuffersAreInvalidAndBorrowedOnesAreNeverFreed) {
    char bytes[4] = {'a', 'b', 'c', 'd'};
    EXPECT_TRUE(DataLocation(nullptr, 4, "null", false).Invalid());
    EXPECT_TRUE(DataLocation(bytes, 0, "empty", false).Invalid());

    DataLocation borrowed(bytes, 4, "borrowed", false);
    EXPECT_FALSE(borrowed.Invalid());
    EXPECT_FALSE(borrowed.Managed());
    EXPECT_EQ(borrowed.Memory(), bytes);

    // Assigning an invalid location keeps the borrowed buffer, and nothing frees it (a free of
    // this stack buffer would be caught by the sanitizer run).
    borrowed = DataLocation();
    EXPECT_TRUE(borrowed.Invalid());
    EXPECT_EQ(borrowed.Memory(), bytes);

    auto* owned = new char[3]{'x', 'y', 'z'};
    DataLocation managed(owned, 3, "owned", true);
    EXPECT_TRUE(managed.Managed());
}

TEST(DataLocationMemoryTest, CopiesOwnIndependentBytes) {
    auto* source = new DataLocation(new char[3]{'a', 'b', 'c'}, 3, "source", true);
    DataLocation copy(*source);
    DataLocation assigned;
    assigned = *source;
    delete source;
    EXPECT_TRUE(copy.Managed());
    EXPECT_EQ(bytesOf(copy), "abc");
    EXPECT_EQ(bytesOf(assigned), "abc");
    EXPECT_EQ(assigned.Identifier(), "source");

    DataLocation invalidCopy{DataLocation()};
    EXPECT_TRUE(invalidCopy.Invalid());
    EXPECT_EQ(invalidCopy.Memory(), nullptr);
}

}  // namespace
}  // namespace Talvek
