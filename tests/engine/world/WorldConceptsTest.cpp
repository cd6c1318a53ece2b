#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/ConceptBuilder.h"
#include "engine/world/ConceptData.h"
#include "engine/world/ConceptModifier.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/World.h"
#include "tests/engine/world/DataDirFixture.h"
#include "tests/engine/world/WorldImageFixture.h"

namespace Talvek {
namespace {

using Talvek::Test::ConceptBlock;
using Talvek::Test::ConceptDesc;
using Talvek::Test::PROBE;
using Talvek::Test::probeEntity;
using Talvek::Test::probeLog;
using Talvek::Test::PROBE_RECORD_SIZE;
using Talvek::Test::TAG;
using Talvek::Test::WorldHarness;
using Talvek::Test::DataDirFixture;
using Talvek::Test::ProbeSystem;
using Talvek::Test::probeValues;
using Talvek::Test::tagEntity;
using Talvek::Test::PROBE_TYPE_COUNT;

// A component record of the type with its values at data (not copied).
void describe(ComponentData& record, unsigned typeId, unsigned size, char* data) {
    record.typeId = typeId;
    record.dataSize = size;
    record.pointerCount = 1;
    record.data.Set(data);
}

// Names, counts and packed data equal, tree by tree.
void expectSameTree(const ConceptData& a, const ConceptData& b) {
    EXPECT_STREQ(a.name, b.name);
    EXPECT_STREQ(a.type, b.type);
    ASSERT_EQ(a.componentCount, b.componentCount);
    ASSERT_EQ(a.childCount, b.childCount);
    for (unsigned c = 0; c < a.componentCount; ++c) {
        ASSERT_EQ(a.Component(c).typeId, b.Component(c).typeId);
        ASSERT_EQ(a.Component(c).dataSize, b.Component(c).dataSize);
        EXPECT_EQ(std::memcmp(a.Component(c).Data(), b.Component(c).Data(), a.Component(c).dataSize), 0);
    }
    for (unsigned c = 0; c < a.childCount; ++c) {
        expectSameTree(a.Child(c), b.Child(c));
    }
}

// Every block of the copy lies between the allocator's marks taken before and after it.
void expectInside(const ConceptData& copy, const char* begin, const char* end) {
    const auto inside = [&](const void* p) { return p >= begin && p < end; };
    EXPECT_TRUE(inside(&copy));
    for (unsigned c = 0; c < copy.componentCount; ++c) {
        EXPECT_TRUE(inside(&copy.Component(c)));
        EXPECT_TRUE(inside(copy.Component(c).Data()));
    }
    for (unsigned c = 0; c < copy.childCount; ++c) {
        expectInside(copy.Child(c), begin, end);
    }
}

class WorldConceptsTest : public ::testing::Test {
protected:
    void SetUp() override { probeLog.clear(); }
    char* mark() { return static_cast<char*>(harness_.sync.FrameAllocator().Allocate(0)); }
    unsigned make(const ConceptDesc& desc) {
        ConceptBlock block(desc);
        EntityHandle out;
        harness_.world.CreateEntityImmediate(out, block.Root(), World::None);
        return out.Handle();
    }

    WorldHarness harness_;
};

TEST_F(WorldConceptsTest, ADuplicateIsTheSameTreeWhollyInTheFrameAllocator) {
    ConceptBlock source(probeEntity("Root", 1, {probeEntity("A", 2, {probeEntity("A1", 3)}), probeEntity("B", 4)}));
    const std::string before(reinterpret_cast<const char*>(source.Root()), source.Size());
    const char* begin = mark();
    ConceptData* copy = harness_.world.DuplicateConcept(source.Root());
    const char* end = mark();
    ASSERT_NE(copy, nullptr);
    expectSameTree(*copy, *source.Root());
    expectInside(*copy, begin, end);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(source.Root()), source.Size()), before);
    EXPECT_EQ(harness_.world.DuplicateConcept(nullptr), nullptr);

    char* zeros = harness_.world.ComponentBuffer(300);
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(std::vector<char>(zeros, zeros + 300), std::vector<char>(300, 0));
}

TEST_F(WorldConceptsTest, WithoutAFrameHandshakeNothingIsAllocated) {
    World bare(GameFactory::WORLD_PHASES, PROBE_TYPE_COUNT);
    EXPECT_EQ(bare.CreateConcept(), nullptr);
    EXPECT_EQ(bare.ComponentBuffer(4), nullptr);
    EXPECT_EQ(bare.CreateConceptInstance("Anything"), nullptr);
}

class ConceptInstanceTest : public DataDirFixture {};

// The builder's block stays as loaded; the copy carries the change into the new entity.
TEST_F(ConceptInstanceTest, AnInstanceIsChangedAndCreatedAtTheHandshake) {
    writeFile("edb.yml", "Index:\n  Entities:\n    - Type: Beacon\n      File: Beacon\n");
    writeFile("Beacon.bin", ConceptBlock(probeEntity("Beacon", 1)).FileBytes());
    ConceptBuilder builder;
    ASSERT_TRUE(builder.Init(DataLocation("edb.yml")));
    WorldHarness harness;
    harness.world.Builder(&builder);
    ASSERT_TRUE(harness.world.InitThread());

    ConceptData* copy = harness.world.CreateConceptInstance("Beacon");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(harness.world.CreateConceptInstance("Unknown"), nullptr);
    const Vector3 place(10, 20, 30);
    ConceptModifier(copy).SetAttribute(PROBE, "Offset", &place);
    harness.world.CreateEntity(copy, World::None);
    harness.Seam();

    EntityHandle beacon;
    harness.world.EntityByName(beacon, "Beacon");
    ASSERT_TRUE(beacon.Exists());
    auto* probe = static_cast<ProbeSystem*>(harness.world.SystemByType(PROBE));
    EXPECT_EQ(probe->offset_[*beacon.ComponentHandle(PROBE)].z, 30.0f);
    Vector3 kept;
    ConceptModifier(builder.Concept("Beacon")).GetAttribute(PROBE, "Offset", &kept);
    EXPECT_EQ(kept.z, 0.0f);
    harness.world.Deinit();
    builder.Deinit();
}

TEST_F(WorldConceptsTest, AddedComponentsSkipTypesTheEntityHasAndAwakeBeforeInit) {
    World& world = harness_.world;
    const unsigned id = make(ConceptDesc{"Crate", "", {{PROBE, probeValues(Vector3(7, 7, 7), 2, "mine")}}, {}});
    auto* probe = static_cast<ProbeSystem*>(world.SystemByType(PROBE));
    const unsigned index = *EntityHandle(&world, id).ComponentHandle(PROBE);

    ComponentData* records = world.CreateComponentData(2);
    char* values = world.ComponentBuffer(PROBE_RECORD_SIZE);
    describe(records[0], PROBE, PROBE_RECORD_SIZE, values);
    describe(records[1], TAG, 0, values);
    world.AddComponents(id, records, 2);
    EXPECT_FALSE(EntityHandle(&world, id).ComponentExists(TAG));
    probeLog.clear();
    harness_.Seam();

    EXPECT_TRUE(EntityHandle(&world, id).ComponentExists(TAG));
    EXPECT_EQ(*EntityHandle(&world, id).ComponentHandle(PROBE), index);
    EXPECT_EQ(probe->label_[index], "mine");
    EXPECT_EQ(probeLog, (std::vector<std::string>{"awake Tag:0", "init Tag:0"}));
}

TEST_F(WorldConceptsTest, RemovingTheFirstOfThreeComponentsMovesTheOthersUp) {
    constexpr unsigned TRANSFORM = 0;   // the engine's Transform
    World& world = harness_.world;
    const unsigned id = make(ConceptDesc{"Trio", "",
                                         {{TAG, {}},
                                          {PROBE, probeValues(Vector3(), 0, "")},
                                          {TRANSFORM, std::vector<char>(EntitySystem::GetAttributeTable(0).Size())}},
                                         {}});
    world.RemoveComponent(id, TAG);
    world.RemoveComponent(id, TAG);   // the second finds nothing to remove
    probeLog.clear();
    harness_.Seam();
    const EntityHandle trio(&world, id);
    EXPECT_FALSE(trio.ComponentExists(TAG));
    EXPECT_EQ(probeLog, (std::vector<std::string>{"deinit Tag:0"}));
    EXPECT_EQ(trio.ComponentHandle(PROBE), world.SystemByType(PROBE)->ComponentHandle(0));
    EXPECT_EQ(trio.ComponentHandle(TRANSFORM), world.SystemByType(0)->ComponentHandle(0));
    EXPECT_FALSE(world.SystemByType(TAG)->IsActive(0));

    // A second removal through the new position takes the right component.
    world.RemoveComponent(id, TRANSFORM);
    harness_.Seam();
    EXPECT_TRUE(trio.ComponentExists(PROBE));
    EXPECT_FALSE(trio.ComponentExists(TRANSFORM));
}

// A change queued for an entity that is gone by the handshake does nothing, even when its id
// has been taken again in between.
TEST_F(WorldConceptsTest, ChangesForARemovedEntityAreDropped) {
    World& world = harness_.world;
    const unsigned id = make(tagEntity("Gone"));
    EntityHandle gone(&world, id);
    world.DestroyEntity(gone);
    world.ProcessQueues();
    ComponentData* record = world.CreateComponentData(1);
    describe(*record, TAG, 0, nullptr);
    world.AddComponents(id, record, 1);
    world.RemoveComponent(id, TAG);
    world.AddComponents(12345, record, 1);
    probeLog.clear();
    harness_.Seam();
    EXPECT_TRUE(probeLog.empty());
    EXPECT_FALSE(world.SystemByType(TAG)->IsActive(0));
}

}  // namespace
}  // namespace Talvek
