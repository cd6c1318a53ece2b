#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/ConceptBuilder.h"
#include "engine/world/ConceptData.h"
#include "engine/world/ConceptModifier.h"
#include "tests/engine/world/ConceptFixture.h"
#include "tests/engine/world/DataDirFixture.h"
#include "tests/engine/world/ProbeSystems.h"

namespace Talvek {
namespace {

using Test::ConceptBlock;
using Test::ConceptDesc;
using Test::PROBE;
using Test::PROBE_RECORD_SIZE;
using Test::TAG;

std::vector<char> probeRecord(const Vector3& offset, unsigned count, const char* label) {
    std::vector<char> bytes(PROBE_RECORD_SIZE, 0);
    std::memcpy(bytes.data(), &offset, 12);
    std::memcpy(bytes.data() + 12, &count, 4);
    std::strcpy(bytes.data() + 16, label);
    return bytes;
}

// A root with two children, the second with a child of its own.
ConceptDesc nestedDesc() {
    return ConceptDesc{"Gate",
                       "GateConcept",
                       {{TAG, {}}, {PROBE, probeRecord(Vector3(4, 5, 6), 9, "gate")}},
                       {ConceptDesc{"Left", "", {{TAG, {}}}, {}},
                        ConceptDesc{"Right",
                                    "",
                                    {{PROBE, probeRecord(Vector3(7, 8, 9), 1, "right")}},
                                    {ConceptDesc{"Hinge", "", {{TAG, {}}}, {}}}}}};
}

std::string index(const std::vector<std::pair<std::string, std::string>>& items) {
    std::string text = "Index:\n  Entities:\n";
    for (const auto& [type, file] : items) {
        text += "    - Type: " + type + "\n      File: " + file + "\n";
    }
    return text;
}

class ConceptBuilderTest : public Test::DataDirFixture {
protected:
    void SetUp() override {
        DataDirFixture::SetUp();
        writeFile("edb.yml", index({{"Gate", "Concepts/First"}, {"Gate", "Concepts/Second"}, {"Lost", "Nowhere"}}));
        writeFile("Concepts/First.bin", ConceptBlock(nestedDesc()).FileBytes());
        writeFile("Concepts/Second.bin", ConceptBlock(ConceptDesc{"Other", "", {}, {}}).FileBytes());
        ASSERT_TRUE(builder_.Init(DataLocation("edb.yml")));
    }
    void TearDown() override {
        builder_.Deinit();
        DataDirFixture::TearDown();
    }

    ConceptBuilder builder_;
};

TEST_F(ConceptBuilderTest, FirstItemOfATypeWinsAndEachFileIsReadOnce) {
    EXPECT_EQ(builder_.FilePath("Gate"), "Concepts/First.bin");
    ConceptData* gate = builder_.Concept("Gate");
    ASSERT_NE(gate, nullptr);
    EXPECT_STREQ(gate->name, "Gate");
    std::filesystem::remove("Concepts/First.bin");
    EXPECT_EQ(builder_.Concept("Gate"), gate);
    EXPECT_EQ(builder_.Concept("Unlisted"), nullptr);
    EXPECT_EQ(builder_.Concept("Lost"), nullptr);

    ConceptBuilder copy(builder_);
    EXPECT_EQ(copy.FilePath("Gate"), "Concepts/First.bin");
    EXPECT_EQ(copy.Concept("Gate"), nullptr);   // its own load, and the file is gone
}

TEST_F(ConceptBuilderTest, ALoadedTreeHasEveryPointerInsideItsBlock) {
    ConceptData* gate = builder_.Concept("Gate");
    ASSERT_NE(gate, nullptr);
    const auto* begin = reinterpret_cast<const char*>(gate);
    const auto* end = begin + ConceptBlock(nestedDesc()).Size();
    const auto inside = [&](const void* p, std::size_t bytes) {
        const auto* at = static_cast<const char*>(p);
        return at >= begin && at + bytes <= end;
    };
    ASSERT_EQ(gate->childCount, 2u);
    ConceptData& right = gate->Child(1);
    EXPECT_STREQ(right.name, "Right");
    ASSERT_EQ(right.childCount, 1u);
    EXPECT_STREQ(right.Child(0).name, "Hinge");
    for (const ConceptData* c : {gate, &gate->Child(0), &right, &right.Child(0)}) {
        EXPECT_TRUE(inside(c, sizeof(ConceptData)));
        for (unsigned k = 0; k < c->componentCount; ++k) {
            EXPECT_TRUE(inside(&c->Component(k), sizeof(ComponentData)));
            if (c->Component(k).dataSize > 0) {
                EXPECT_TRUE(inside(c->Component(k).Data(), c->Component(k).dataSize));
            }
        }
    }
    EXPECT_STREQ(right.Component(0).Data() + 16, "right");
}

TEST_F(ConceptBuilderTest, ModifierReachesTopLevelComponentsOnly) {
    ConceptData* gate = builder_.Concept("Gate");
    ASSERT_NE(gate, nullptr);
    ConceptModifier modifier(gate);
    const Vector3 moved(-1.5f, 0.25f, 1e6f);
    modifier.SetAttribute(PROBE, "Offset", &moved);
    Vector3 read;
    modifier.GetAttribute(PROBE, "Offset", &read);
    EXPECT_EQ(std::memcmp(&read, &moved, sizeof(Vector3)), 0);
    ASSERT_NE(modifier.Attribute(PROBE, "Label"), nullptr);
    EXPECT_EQ(modifier.Attribute(PROBE, "Label")->offset, 16u);
    EXPECT_EQ(modifier.Attribute(PROBE, "Missing"), nullptr);

    // Right's Probe is a child's component: the modifier does not see it.
    ConceptData& right = gate->Child(1);
    ConceptModifier childless(&gate->Child(0));
    const unsigned count = 77;
    childless.SetAttribute(PROBE, "Count", &count);
    unsigned rightCount = 0;
    std::memcpy(&rightCount, right.Component(0).Data() + 12, 4);
    EXPECT_EQ(rightCount, 1u);
    unsigned untouched = 12345;
    childless.GetAttribute(PROBE, "Count", &untouched);
    EXPECT_EQ(untouched, 12345u);
}

TEST_F(ConceptBuilderTest, AnUnreadableIndexOrOneWithoutEntitiesFails) {
    ConceptBuilder fresh;
    writeFile("flat.yml", "Index:\n  Entities: none\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fresh.Init(DataLocation("missing.yml")));
    EXPECT_FALSE(fresh.Init(DataLocation("flat.yml")));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("missing.yml"), std::string::npos) << log;
    EXPECT_NE(log.find("flat.yml: no \"Entities\" list"), std::string::npos) << log;
}

// Each damaged copy of a valid file is refused with a message naming the fault.
TEST(ConceptFixupTest, DamagedFilesAreRefusedWithTheirReason) {
    const std::string good = ConceptBlock(nestedDesc()).FileBytes();
    const auto word = [](std::string& bytes, std::size_t at, uint32_t value) {
        std::memcpy(bytes.data() + at, &value, 4);
    };
    // Layout: the root at 0, its two component records at 280 (Tag) and 296 (Probe).
    struct Case {
        const char* name;
        void (*damage)(std::string&, decltype(word)&);
        const char* message;
    };
    const Case cases[] = {
        {"truncated root", [](std::string& b, decltype(word)&) { b.resize(200); }, "runs past the end"},
        {"component count", [](std::string& b, decltype(word)& w) { w(b, 260, 100000); }, "component array"},
        {"pointer count", [](std::string& b, decltype(word)& w) { w(b, 268, 3); }, "concept pointer count is 3"},
        {"child offset", [](std::string& b, decltype(word)& w) { w(b, 276, 0x7FFFFFF0); }, "child array"},
        {"unknown type", [](std::string& b, decltype(word)& w) { w(b, 280, 9999); }, "has no entity system"},
        {"record size", [](std::string& b, decltype(word)& w) { w(b, 280 + 16 + 4, 8); }, "attribute table"},
        {"shared record", [](std::string& b, decltype(word)& w) { w(b, 276, 0); }, "fixed twice"},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        c.damage(bytes, word);
        BakedImage image;
        image.Allocate(static_cast<uint32_t>(bytes.size()), "damaged.bin");
        std::memcpy(image.Data(), bytes.data(), bytes.size());
        testing::internal::CaptureStderr();
        EXPECT_FALSE(ConceptBuilder::FixupConcept(image)) << c.name;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("damaged.bin"), std::string::npos) << c.name << ": " << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.name << ": " << log;
    }
}

TEST(ConceptFixupTest, TreesDeeperThanTheLimitAreRefused) {
    ConceptDesc deep{"Leaf", "", {}, {}};
    for (unsigned depth = 0; depth < ConceptBuilder::MAX_DEPTH + 1; ++depth) {
        deep = ConceptDesc{"Level", "", {}, {deep}};
    }
    const std::string bytes = ConceptBlock(deep).FileBytes();
    BakedImage image;
    image.Allocate(static_cast<uint32_t>(bytes.size()), "deep.bin");
    std::memcpy(image.Data(), bytes.data(), bytes.size());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ConceptBuilder::FixupConcept(image));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("deeper than"), std::string::npos);
}

}  // namespace
}  // namespace Talvek
