#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/Concept.h"
#include "engine/world/ConceptBuilder.h"
#include "engine/world/ConceptData.h"
#include "engine/world/ConceptEditor.h"
#include "engine/world/World.h"
#include "tests/engine/world/DataDirFixture.h"
#include "tests/engine/world/ProbeSystems.h"

namespace Talvek {
namespace {

using Talvek::Test::PROBE;
using Talvek::Test::probeLog;
using Talvek::Test::PROBE_TYPE_COUNT;
using Talvek::Test::TAG;

constexpr unsigned OFFSET = 0;   // Probe's attribute positions
constexpr unsigned COUNT = 1;
constexpr unsigned LABEL = 2;

const char* const INDEX = R"(Index:
  Entities:
    - Type: Enemy
      File: Old
    - Type: Enemy
      File: Enemy
    - Type: Level
      File: Level
    - Type: Loop
      File: Loop
)";

const char* const ENEMY = R"(Concept:
  Name: Grub
  Components:
    - Type: Probe
      Count: 3
      Label: grub
    - Type: Tag
    - Type: Bogus
  Children:
    - Name: Eye
      Components:
        - Type: Probe
          Offset: {Y: 9}
)";

const char* const LEVEL = R"(Concept:
  Name: Level
  Type: Level
  Children:
    - Type: Enemy
      Name: Boss
      Components:
        - Type: Probe
          Offset: {X: 5, Y: 6, Z: 7}
      Children:
        - Components:
            - Type: Probe
              Label: boss eye
    - Type: Enemy
    - Name: Floor
      Components:
        - Type: Tag
    - Type: Missing
)";

const char* const LOOP = "Concept:\n  Name: Loop\n  Children:\n    - Type: Loop\n";

Vector3 offsetOf(const Concept& made) {
    Vector3 value;
    std::memcpy(&value, made.ResolveAttribute(PROBE, OFFSET)->value.data(), sizeof(value));
    return value;
}
unsigned countOf(const Concept& made) {
    unsigned value = 0;
    std::memcpy(&value, made.ResolveAttribute(PROBE, COUNT)->value.data(), sizeof(value));
    return value;
}
std::string labelOf(const Concept& made) { return made.ResolveAttribute(PROBE, LABEL)->value.data(); }

class ConceptEditorTest : public Talvek::Test::DataDirFixture {
protected:
    void SetUp() override {
        DataDirFixture::SetUp();
        Talvek::Test::registerProbeNames();
        writeFile("src/edb.yml", INDEX);
        writeFile("src/Enemy.yml", ENEMY);
        writeFile("src/Level.yml", LEVEL);
        writeFile("src/Loop.yml", LOOP);
        ASSERT_TRUE(editor_.Init(DataLocation("src/edb.yml"), "src/"));
        probeLog.clear();
    }

    ConceptEditor editor_{PROBE_TYPE_COUNT};
};

TEST_F(ConceptEditorTest, ASpecialisationHasItsOwnValuesAndFollowsItsBaseInTheRest) {
    testing::internal::CaptureStderr();
    Concept* level = editor_.ConceptByType("Level");
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(level, nullptr);
    EXPECT_NE(log.find("src/Enemy.yml: concept \"Grub\": component \"Bogus\""), std::string::npos) << log;
    EXPECT_NE(log.find("src/Level.yml: concept \"Level\": child of type \"Missing\" skipped"), std::string::npos)
        << log;
    ASSERT_EQ(level->ChildCount(), 3u);
    Concept* enemy = editor_.ConceptByType("Enemy");
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(enemy->ComponentCount(), 2u);
    EXPECT_EQ(offsetOf(*enemy->ChildByIndex(0)).y, 9.0f);   // the unnamed members keep their default
    EXPECT_EQ(offsetOf(*enemy->ChildByIndex(0)).z, 3.0f);

    Concept& boss = *level->ChildByIndex(0);
    EXPECT_EQ(boss.Name(), "Boss");
    EXPECT_EQ(boss.Parent(), level);
    EXPECT_EQ(offsetOf(boss).x, 5.0f);
    EXPECT_EQ(boss.LocalAttribute(PROBE, OFFSET), boss.ResolveAttribute(PROBE, OFFSET));
    EXPECT_EQ(countOf(boss), 3u);
    EXPECT_NE(boss.LocalAttribute(PROBE, COUNT), boss.ResolveAttribute(PROBE, COUNT));
    EXPECT_EQ(labelOf(*boss.ChildByIndex(0)), "boss eye");
    EXPECT_EQ(offsetOf(*boss.ChildByIndex(0)).y, 9.0f);
    EXPECT_EQ(level->ChildByIndex(1)->Name(), "Grub");
    EXPECT_EQ(level->ChildByIndex(2)->Name(), "Floor");

    // A change of the base shows through until the specialisation takes the value as its own.
    const unsigned seven = 7;
    std::memcpy(enemy->ResolveAttribute(PROBE, COUNT)->value.data(), &seven, 4);
    EXPECT_EQ(countOf(boss), 7u);
    boss.SpecializeAttribute(PROBE, COUNT);
    const unsigned nine = 9;
    std::memcpy(enemy->ResolveAttribute(PROBE, COUNT)->value.data(), &nine, 4);
    EXPECT_EQ(countOf(boss), 7u);
    EXPECT_EQ(countOf(*level->ChildByIndex(1)), 9u);
}

TEST_F(ConceptEditorTest, TheIndexTakesTheLastFileOfATypeAndARefreshKeepsKnownPaths) {
    EXPECT_EQ(editor_.SourcePath("Enemy"), "src/Enemy.yml");
    writeFile("src/edb2.yml", "Index:\n  Entities:\n    - Type: Enemy\n      File: Changed\n"
                              "    - Type: Extra\n      File: Extra\n");
    ASSERT_TRUE(editor_.RefreshConceptEditor(DataLocation("src/edb2.yml"), "src/"));
    EXPECT_EQ(editor_.SourcePath("Enemy"), "src/Enemy.yml");
    EXPECT_EQ(editor_.SourcePath("Extra"), "src/Extra.yml");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(editor_.RefreshConceptEditor(DataLocation("src/none.yml"), "src/"));
    EXPECT_EQ(editor_.ConceptByType("Extra"), nullptr);
    testing::internal::GetCapturedStderr();
}

TEST_F(ConceptEditorTest, AttributesAreFoundByNameAndAnUnknownNameGivesPositionZero) {
    Concept* enemy = editor_.ConceptByType("Enemy");
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(enemy->AttributeIndex(PROBE, "Label"), LABEL);
    EXPECT_EQ(enemy->AttributeIndex(PROBE, "Nope"), 0u);
    EXPECT_EQ(enemy->AttributeIndex(TAG, "Label"), 0u);
    EXPECT_EQ(enemy->AttributeCount(TAG), 0u);
}

TEST_F(ConceptEditorTest, CompiledConceptsAreBakedBlocksTheLoaderAccepts) {
    Concept empty(&editor_);
    DStackAlloc buffer;
    EXPECT_EQ(empty.Compile(buffer), 0u);
    ASSERT_EQ(buffer.Size(), sizeof(ConceptData));
    EXPECT_EQ(reinterpret_cast<const ConceptData*>(buffer.Data())->size, sizeof(ConceptData));

    buffer.Clear();
    editor_.ConceptByType("Level")->ChildByIndex(0)->Compile(buffer);
    BakedImage image;
    image.Allocate(static_cast<uint32_t>(buffer.Size()), "boss");
    std::memcpy(image.Data(), buffer.Data(), buffer.Size());
    ASSERT_TRUE(ConceptBuilder::FixupConcept(image));
    const auto& boss = *reinterpret_cast<const ConceptData*>(image.Data());
    EXPECT_EQ(boss.size, buffer.Size());
    EXPECT_STREQ(boss.name, "Boss");
    ASSERT_EQ(boss.componentCount, 2u);
    EXPECT_EQ(boss.Component(0).typeId, PROBE);
    unsigned count = 0;
    std::memcpy(&count, boss.Component(0).Data() + 12, 4);
    EXPECT_EQ(count, 3u);
    ASSERT_EQ(boss.childCount, 1u);
    EXPECT_STREQ(boss.Child(0).Component(0).Data() + 16, "boss eye");
}

TEST_F(ConceptEditorTest, InitConceptMakesARootPerChildAndOnlyPreparesThem) {
    Concept* level = editor_.ConceptByType("Level");
    ASSERT_NE(level, nullptr);
    World world(7, PROBE_TYPE_COUNT);
    ASSERT_TRUE(world.InitConcept(level));
    unsigned roots = 0;
    for (auto it = world.GetEntityIterator(); it.Valid(); ++it) {
        roots += (*it).Parent().Handle() == World::None ? 1 : 0;
    }
    EXPECT_EQ(roots, 3u);
    EXPECT_EQ(world.EntityCount(), 5u);   // Boss and its eye, Grub and its eye, Floor
    ASSERT_FALSE(probeLog.empty());
    for (const std::string& line : probeLog) {
        EXPECT_EQ(line.rfind("prepare ", 0), 0u) << line;
    }
    world.DeinitConcept();
}

// Concepts may go in any order: inheritors of a value that goes keep a copy of it.
TEST_F(ConceptEditorTest, ConceptsOutliveTheConceptsTheyWereMadeFrom) {
    Concept* level = editor_.ConceptFromFile(DataLocation("src/Level.yml"));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->Type(), "Level");
    EXPECT_NE(editor_.ConceptByType("Level"), level);
    Concept* enemy = editor_.ConceptByType("Enemy");
    editor_.ReloadConcept("Enemy");
    EXPECT_EQ(countOf(*level->ChildByIndex(0)), 3u);
    Concept* again = editor_.ConceptByType("Enemy");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(countOf(*again), 3u);
    (void)enemy;
    editor_.Deinit();
    EXPECT_EQ(labelOf(*level->ChildByIndex(1)), "grub");
    EXPECT_EQ(editor_.ConceptByType("Enemy"), nullptr);
    level->Deinit();
    delete level;
}

TEST_F(ConceptEditorTest, AConceptMadeFromItselfStopsAtTheRepeat) {
    testing::internal::CaptureStderr();
    Concept* loop = editor_.ConceptByType("Loop");
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->ChildCount(), 0u);
    EXPECT_NE(log.find("\"Loop\" is made from itself"), std::string::npos) << log;
}

}  // namespace
}  // namespace Talvek
