#include "tools/bakers/AnimTreeBaker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/animation/AnimTreeData.h"
#include "engine/foundation/data/BakeHelper.h"
#include "tests/engine/animation/AnimTreeFixture.h"

namespace Talvek::Bake {
namespace {

uint32_t word(const std::vector<char>& bytes, size_t at) {
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

float number(const std::vector<char>& bytes, size_t at) {
    float value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

TEST(AnimTreeBakerTest, WritesTheRecordsTheLoaderReads) {
    const std::vector<char> bytes = Talvek::Test::BakeAnimTreeText(
        "AnimTree:\n  Name: State\n  Kind: Transition\n  Duration: 0.25\n  InitialChild: 1\n  Children:\n"
        "    - {Name: Run, Kind: Clip, Animation: Run Cycle, Play: true, Loop: true, StopAtZero: true, FPS: 12}\n"
        "    - Name: Mix\n      Kind: Blend\n      Children:\n        - {Name: Still, Kind: 0, Animation: Idle}\n");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(word(bytes, 64), 1u);
    const uint32_t root = word(bytes, 68);
    EXPECT_STREQ(bytes.data() + root, "State");
    EXPECT_EQ(word(bytes, root + 64), AnimTreeNodeData::Transition);
    EXPECT_EQ(word(bytes, root + 68), 2u);
    EXPECT_EQ(word(bytes, root + 72), 2u);
    const uint32_t transition = word(bytes, root + 76);
    EXPECT_FLOAT_EQ(number(bytes, transition), 0.25f);
    EXPECT_EQ(word(bytes, transition + 8), 1u);
    EXPECT_EQ(word(bytes, transition + 12), 0u);

    const uint32_t run = word(bytes, root + 80);
    const uint32_t mix = run + 84;
    EXPECT_STREQ(bytes.data() + run, "Run");
    EXPECT_EQ(word(bytes, run + 72), 1u) << "a leaf fixes its kind data alone";
    const uint32_t clip = word(bytes, run + 76);
    EXPECT_STREQ(bytes.data() + clip, "Run Cycle");
    EXPECT_EQ(static_cast<uint8_t>(bytes[clip + 128]), 0x0Fu);
    EXPECT_FLOAT_EQ(number(bytes, clip + 132), 12.0f);
    EXPECT_EQ(word(bytes, mix + 64), AnimTreeNodeData::Blend);
    const uint32_t still = word(bytes, mix + 80);
    EXPECT_EQ(static_cast<uint8_t>(bytes[word(bytes, still + 76) + 128]), 0u) << "no flags, no speed";

    std::vector<char> copy = bytes;
    BakedImage image;
    ASSERT_TRUE(image.Load(Talvek::Test::TreeLocation(copy)));
    EXPECT_TRUE(AnimTreeHeaderData::Fixup(image));
}

TEST(AnimTreeBakerTest, SourceErrorsNameTheKey) {
    struct Case {
        const char* yaml;   // under "AnimTree:"
        const char* key;
    };
    const Case cases[] = {
        {"  Name: A\n", "Kind: is missing"},
        {"  Kind: Clip\n  Animation: A\n", "Name: is missing"},
        {"  Name: A\n  Kind: Mix\n", "Kind"},
        {"  Name: A\n  Kind: 7\n", "Kind: must be Clip, Transition or Blend"},
        {"  Name: A\n  Kind: Clip\n", "Animation: is missing"},
        {"  Name: A\n  Kind: Clip\n  Animation: A\n  FPS: 0\n", "FPS: must be above 0"},
        {"  Name: A\n  Kind: Clip\n  Animation: A\n  Children:\n    - {Name: B, Kind: Clip, Animation: B}\n",
         "Children: a clip has no children"},
        {"  Name: A\n  Kind: Transition\n  Children:\n    - {Name: B, Kind: Clip, Animation: B}\n",
         "Duration: is missing"},
        {"  Name: A\n  Kind: Transition\n  Duration: 1\n", "Children: a transition needs one child"},
        {"  Name: A\n  Kind: Transition\n  Duration: 1\n  InitialChild: 1\n  Children:\n"
         "    - {Name: B, Kind: Clip, Animation: B}\n",
         "InitialChild: names child 1 of 1"},
        {"  Name: A\n  Kind: Blend\n  Children:\n    - {Name: B, Kind: Clip, Play: yes please, Animation: B}\n",
         "Children[0].Play: must be true or false"},
        {"  Name: 0123456789012345678901234567890123456789012345678901234567890123\n  Kind: Blend\n",
         "Name: is longer than 63 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaml);
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(Talvek::Test::BakeAnimTreeText(std::string("AnimTree:\n") + c.yaml).empty());
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.key), std::string::npos) << log;
    }
}

}  // namespace
}  // namespace Talvek::Bake
