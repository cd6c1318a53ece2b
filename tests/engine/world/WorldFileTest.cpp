#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/world/EntitySystem.h"
#include "engine/world/World.h"
#include "tests/engine/world/WorldImageFixture.h"

namespace Talvek {
namespace {

using Test::memoryLocation;
using Test::PROBE;
using Test::probeLog;
using Test::TAG;
using Test::WorldHarness;

uint32_t wordAt(const std::string& bytes, std::size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void setWord(std::string& bytes, std::size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

class WorldFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        Talvek::Test::buildSampleWorld(source_);
        image_ = Talvek::Test::imageOf(source_.world);
        probeLog.clear();
    }

    // Offsets of records inside image_, read from its header.
    std::size_t systemRecord(unsigned s) const { return wordAt(image_, 8) + 44 * s; }
    std::size_t entityBlock() const { return wordAt(image_, 12); }

    WorldHarness source_;
    std::string image_;
};

// The loaded world writes the same image: every stored table came back, byte for byte.
TEST_F(WorldFileTest, ALoadedWorldHasTheTablesOfTheSavedOne) {
    WorldHarness loaded;
    ASSERT_TRUE(loaded.world.InitFile(memoryLocation(image_, "sample.wld.bin")));
    EXPECT_EQ(Talvek::Test::imageOf(loaded.world), image_);

    World& w = loaded.world;
    EXPECT_EQ(w.EntityCount(), 7u);
    EXPECT_FALSE(w.IsLive(2));
    EXPECT_FALSE(w.IsLive(5));
    EXPECT_EQ(EntityHandle(&w, 0).ChildCount(), 2u);
    EXPECT_FALSE(EntityHandle(&w, 4).ComponentExists(PROBE));
    EXPECT_TRUE(EntityHandle(&w, 4).ComponentExists(TAG));
    auto* probe = static_cast<Talvek::Test::ProbeSystem*>(w.SystemByType(PROBE));
    EXPECT_EQ(probe->offset_[*EntityHandle(&w, 3).ComponentHandle(PROBE)].x, 3.0f);

    // The renamed entity is found by its new name; of two "Twin"s the live one.
    EntityHandle found;
    w.EntityByName(found, "Bee");
    EXPECT_EQ(found.Handle(), 3u);
    w.EntityByName(found, "Twin");
    EXPECT_EQ(found.Handle(), 6u);

    // Every active component is awakened, then every one initialised, system by system.
    const std::vector<std::string> hooks = {"awake Probe:0", "awake Probe:1", "awake Probe:3", "awake Probe:6",
                                            "awake Tag:0",   "awake Tag:1",   "awake Tag:3",   "awake Tag:4",
                                            "awake Tag:6",   "init Probe:0"};
    ASSERT_GE(probeLog.size(), hooks.size());
    EXPECT_EQ(std::vector<std::string>(probeLog.begin(), probeLog.begin() + 10), hooks);
    EXPECT_EQ(probeLog.size(), 18u);

    // Freed indices and ids are reused as they would have been.
    EntityHandle made;
    Talvek::Test::ConceptBlock block(Talvek::Test::probeEntity("New", 9));
    w.CreateEntityImmediate(made, block.Root(), World::None);
    EXPECT_EQ(made.Handle(), 5u);
    EXPECT_EQ(*made.ComponentHandle(PROBE), 3u);
    EXPECT_EQ(*made.ComponentHandle(TAG), 2u);
}

TEST(WorldFileEmptyTest, AWorldWithoutSystemsIsAHeaderAndAnEntityBlock) {
    WorldHarness empty;
    const std::string image = Talvek::Test::imageOf(empty.world);
    ASSERT_EQ(image.size(), 64u);
    EXPECT_EQ(wordAt(image, 0), 0u);
    EXPECT_EQ(wordAt(image, 12), 16u);
    WorldHarness loaded;
    EXPECT_TRUE(loaded.world.InitFile(memoryLocation(image, "empty.wld.bin")));
    EXPECT_EQ(loaded.world.EntityCount(), 0u);
}

TEST_F(WorldFileTest, SerializeToAPathWritesTheImageAndReportsAnUnwritablePath) {
    const std::string path = (std::filesystem::temp_directory_path() / "talvek-sample.wld.bin").string();
    ASSERT_TRUE(source_.world.Serialize(path));
    EXPECT_EQ(std::filesystem::file_size(path), image_.size());
    std::filesystem::remove(path);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(source_.world.Serialize("/nonexistent-folder/x.wld.bin"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("/nonexistent-folder/x.wld.bin"), std::string::npos);
}

// Each damaged image is refused with its reason and leaves the world as it was.
TEST_F(WorldFileTest, DamagedImagesAreRefusedWithTheirReasonAndChangeNothing) {
    const std::size_t probe = systemRecord(0);   // systems are made in type order
    const std::size_t tag = systemRecord(1);
    const std::size_t block = entityBlock();
    const std::size_t tagNodes = wordAt(image_, tag + 28);
    const std::size_t liveNext = wordAt(image_, block + 44);
    const std::size_t parents = wordAt(image_, block + 36);
    const std::size_t components = wordAt(image_, block + 32);
    const std::size_t childrenOfB = wordAt(image_, block + 40) + 12 * 3;
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, uint32_t>> words;   // each overwritten
        std::size_t cut;                                       // new length, or 0
        const char* message;
    };
    const Case cases[] = {
        {"truncated", {}, 100, "past the end of the image"},
        {"header pointers", {{4, 3}}, 0, "header pointer count is 3"},
        {"system count", {{0, 100000}}, 0, "system count"},
        {"unknown type", {{probe, 9999}}, 0, "has no entity system"},
        {"attribute count", {{probe + 8, 2}}, 0, "attribute table has 3"},
        {"column size", {{wordAt(image_, probe + 40), 7}}, 0, "column \"Offset\""},
        {"two systems of a type", {{tag, PROBE}}, 0, "two system records"},
        {"free index", {{wordAt(image_, probe + 32), 0}}, 0, "free index 0"},
        {"list order", {{tagNodes + 4, 3}}, 0, "active list is broken"},
        {"live list", {{liveNext + 4, 4}}, 0, "live list is broken"},
        {"parent link", {{parents, 1}}, 0, "parents and children lists disagree"},
        // Root becomes the child of its own child B, with both lists agreeing.
        {"parent cycle",
         {{parents, 3}, {childrenOfB, 1}, {childrenOfB + 8, static_cast<uint32_t>(wordAt(image_, probe + 28))}},
         0,
         "is its own ancestor"},
        {"entity count", {{block, 1000000}}, 0, "cannot be placed"},
        {"component owner", {{wordAt(image_, components + 16 * 1 + 12), 0}}, 0, "is not its own"},
        {"free id", {{wordAt(image_, block + 16), 0}}, 0, "free id 0"},
    };
    for (const Case& c : cases) {
        std::string bytes = image_;
        for (const auto& [at, value] : c.words) {
            setWord(bytes, at, value);
        }
        if (c.cut > 0) {
            bytes.resize(c.cut);
        }
        WorldHarness target;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(target.world.InitFile(memoryLocation(bytes, "damaged.wld.bin"))) << c.name;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("damaged.wld.bin"), std::string::npos) << c.name << ": " << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.name << ": " << log;
        EXPECT_TRUE(target.world.Systems().empty()) << c.name;
        EXPECT_EQ(target.world.EntityCount(), 0u) << c.name;
    }
}

TEST_F(WorldFileTest, MissingImagesAndNonEmptyWorldsAreRefused) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(source_.world.InitFile(memoryLocation(image_, "again.wld.bin")));
    WorldHarness fresh;
    EXPECT_FALSE(fresh.world.InitFile(DataLocation(nullptr, 0, "Data/Worlds/Missing.wld.bin", false)));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("again.wld.bin: a world image loads only into an empty world"), std::string::npos) << log;
    EXPECT_NE(log.find("Missing.wld.bin"), std::string::npos) << log;
}

}  // namespace
}  // namespace Talvek
