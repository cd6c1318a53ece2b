#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "game/framework/SaveRecord.h"
#include "tests/support/Mutator.h"

namespace Quillmoor {
namespace {

std::string bytesOf(const SaveRecord& record) {
    const SaveRecord::Bytes bytes = record.Write();
    return std::string(bytes.data(), bytes.size());
}

TEST(SaveRecordTest, WritesTheLittleEndianLayoutWithZeroedReservedBytes) {
    SaveRecord record;
    record.maxHealth = 150.0f;
    record.maxMana = 120.0f;
    record.name = "Data/Worlds/elder-grove.wld.bin";
    const std::string bytes = bytesOf(record);
    ASSERT_EQ(bytes.size(), 1024u);
    // 150.0f is 0x43160000, 120.0f is 0x42F00000.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x00\x00\x16\x43\x00\x00\xF0\x42", 8));
    EXPECT_EQ(std::string(bytes.c_str() + 8), record.name);
    EXPECT_EQ(bytes.find_first_not_of('\0', 8 + record.name.size()), std::string::npos);

    const SaveRecord back = SaveRecord::Read(bytes.data(), bytes.size());
    EXPECT_EQ(back.maxHealth, 150.0f);
    EXPECT_EQ(back.maxMana, 120.0f);
    EXPECT_EQ(back.name, record.name);
}

TEST(SaveRecordTest, AShortFileReplacesOnlyTheBytesItHolds) {
    SaveRecord saved;
    saved.maxHealth = 180.0f;
    saved.maxMana = 30.0f;
    saved.name = "Data/Worlds/x.wld.bin";
    const std::string bytes = bytesOf(saved);
    struct Case {
        std::size_t size;
        float health;
        float mana;
        std::string name;
    };
    const Case cases[] = {
        {0, 100.0f, 100.0f, ""},
        {4, 180.0f, 100.0f, ""},
        {8, 180.0f, 30.0f, ""},
        {8 + 6, 180.0f, 30.0f, "Data/W"},
        {1024, 180.0f, 30.0f, "Data/Worlds/x.wld.bin"},
    };
    for (const Case& c : cases) {
        const SaveRecord read = SaveRecord::Read(bytes.data(), c.size);
        EXPECT_EQ(read.maxHealth, c.health) << c.size;
        EXPECT_EQ(read.maxMana, c.mana) << c.size;
        EXPECT_EQ(read.name, c.name) << c.size;
    }
}

TEST(SaveRecordTest, TheNameIsCutTo255CharactersAndReadUpToTheField) {
    SaveRecord record;
    record.name = std::string(300, 'n');
    const std::string bytes = bytesOf(record);
    EXPECT_EQ(SaveRecord::Read(bytes.data(), bytes.size()).name, std::string(255, 'n'));

    // A damaged file without the NUL gives the whole field, never the bytes behind it.
    std::string damaged = bytes;
    std::memset(damaged.data() + 8, 'd', 1016);
    EXPECT_EQ(SaveRecord::Read(damaged.data(), damaged.size()).name, std::string(256, 'd'));
}

// Any bytes of any length read into a record without touching memory beyond them, and the
// record writes back to 1,024 bytes whose name reads again the same (cut to 255).
TEST(SaveRecordTest, MutatedFilesReadSafely) {
    SaveRecord seed;
    seed.maxHealth = 150.0f;
    seed.maxMana = 120.0f;
    seed.name = "Data/Worlds/healthy-level-1_v02.wld.bin";
    const std::string start = bytesOf(seed) + std::string(64, '\x7f');
    Talvek::Test::Mutator mutator(24);
    for (int run = 0; run < 5000; ++run) {
        const std::string bytes = mutator.Mutate(start);
        const SaveRecord read = SaveRecord::Read(bytes.data(), bytes.size());
        ASSERT_LE(read.name.size(), 256u);
        ASSERT_EQ(read.name.find('\0'), std::string::npos);
        const std::string again = bytesOf(read);
        ASSERT_EQ(SaveRecord::Read(again.data(), again.size()).name, read.name.substr(0, 255));
    }
}

}  // namespace
}  // namespace Quillmoor
