/*
 * Drives the particle component through a world: records become entities, their data columns
 * become a running ParticleSystem, and handles give access to both. Plain writes through a handle
 * stay in the columns, while resizes and removals wait for Seam, so the tests compare the state
 * before and after it. Where a recording renderer is attached, its log shows when the system was
 * rebuilt, drawn or released.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/particles/ParticleSystemSystem.h"
#include "engine/world/TransformSystem.h"
#include "tests/engine/particles/ParticleWorldFixture.h"

namespace Talvek {
namespace {

using Test::ComponentRecord;
using Test::LiveSlots;
using Test::RendererLog;

class ParticleSystemSystemTest : public Test::ParticleWorldFixture {
protected:
    // An entity with a transform and a particle system built from the record.
    EntityHandle effect(const ComponentRecord& record) {
        return Make("Effect", {ComponentRecord(TransformSystem::Id), record});
    }
    ParticleSystemHandle handle(const EntityHandle& entity) { return Get<ParticleSystemSystem, ParticleSystemHandle>(entity); }

    RendererLog log_;   // outlives the renderers the teardown releases
};

// The offsets chain: Velocity_Time starts at 60, where RotationMax ends (48 + 12), and
// Velocity_Min at 320 (60 + 260). Color_Max ends at 6760 + 1028 = 7788, the full size, so
// inserting or resizing an attribute moves those behind it and fails here.
TEST_F(ParticleSystemSystemTest, TheRecordLaysOutTwentyAttributesIn7788Bytes) {
    const AttributeTable& table = EntitySystem::GetAttributeTable(ParticleSystemSystem::Id);
    EXPECT_EQ(table.Size(), 7788u);
    ASSERT_EQ(table.Attributes().size(), 20u);
    struct Expect {
        const char* name;
        unsigned offset, size;
    };
    for (const Expect& e : {Expect{"ParticleCount", 0, 4}, Expect{"SpawnAmount", 20, 8}, Expect{"RotationMax", 48, 12},
                            Expect{"Velocity_Time", 60, 260}, Expect{"Velocity_Min", 320, 772},
                            Expect{"Color_Min", 5732, 1028}, Expect{"Color_Max", 6760, 1028}}) {
        const Attribute* attribute = table.Find(e.name);
        ASSERT_NE(attribute, nullptr) << e.name;
        EXPECT_EQ(attribute->offset, e.offset) << e.name;
        EXPECT_EQ(attribute->size, e.size) << e.name;
    }
}

TEST_F(ParticleSystemSystemTest, AComponentWithoutAttributesGetsTheDefaultEffect) {
    const EntityHandle entity = effect(ComponentRecord(ParticleSystemSystem::Id));
    const ParticleSystem* system = Particles(entity);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->Capacity(), 50u);
    EXPECT_TRUE(system->Enabled());
    EXPECT_FALSE(system->Local());
    EXPECT_EQ(system->SpawnInterval(), std::make_pair(0.1f, 0.3f));
    EXPECT_EQ(system->SpawnAmount(), std::make_pair(1, 3));
    EXPECT_EQ(system->LifeTime(), std::make_pair(0.3f, 0.8f));
    EXPECT_EQ(system->StartRotation().first.z, -180.0f);
    EXPECT_EQ(system->StartRotation().second.z, 180.0f);
    EXPECT_TRUE(system->VelocityFrames().empty());
    EXPECT_TRUE(system->ColorFrames().empty());
    // One frame is enough to fill a slot, because the spawn timer starts at 0.
    Frame();
    const auto live = LiveSlots(system->GetParticles());
    EXPECT_GE(live.size(), 1u);   // the first update spawns 1 or 2
    EXPECT_LE(live.size(), 2u);
}

// Converting a NaN or out-of-range float to an integer is undefined in C++, so such input needs
// handling before the cast: 1e20 must give the largest int32 and NaN must give 0. Truncation takes
// -1.5 to -1, not to -2.
TEST_F(ParticleSystemSystemTest, SpawnAmountsAreTruncatedTowardZeroAndSaturate) {
    constexpr int32_t MAX = std::numeric_limits<int32_t>::max();
    constexpr int32_t MIN = std::numeric_limits<int32_t>::min();
    struct Case {
        Vector2 data;
        std::pair<int32_t, int32_t> amount;
    };
    for (const Case& c : {Case{{2.9f, 4.9f}, {2, 4}}, Case{{-1.5f, 0.5f}, {-1, 0}}, Case{{1e20f, -1e20f}, {MAX, MIN}},
                          Case{{std::nanf(""), 3.0f}, {0, 3}}}) {
        const EntityHandle entity = effect(ComponentRecord(ParticleSystemSystem::Id).Set("SpawnAmount", c.data));
        EXPECT_EQ(Particles(entity)->SpawnAmount(), c.amount) << c.data.x << ", " << c.data.y;
    }
}

// Both ways in are bounded: the count in the record when the component is built, and the count
// passed to a later resize.
TEST_F(ParticleSystemSystemTest, CapacitiesPastTheBoundAreLoweredToIt) {
    const EntityHandle entity = effect(ComponentRecord(ParticleSystemSystem::Id).Set("ParticleCount", 1967420015u));
    ParticleSystem* system = Particles(entity);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->Capacity(), ParticleSystemSystem::MaxParticleCount);
    handle(entity).ResizeParticleSystem(std::numeric_limits<unsigned>::max());
    // The queued resize is carried out here. The column must hold the lowered count too, so that
    // it agrees with the system's real capacity.
    Seam();
    EXPECT_EQ(system->Capacity(), ParticleSystemSystem::MaxParticleCount);
    EXPECT_EQ(handle(entity).ParticleCount(), ParticleSystemSystem::MaxParticleCount);
}

TEST_F(ParticleSystemSystemTest, KeyTablesAreSortedByTimeAndCutToTheShortestArray) {
    const std::vector<Vector3> mins = {{5, 0, 0}, {0, 0, 0}, {1, 0, 0}};
    const std::vector<Vector3> maxes = {{6, 0, 0}, {0, 1, 0}, {2, 0, 0}};
    // The velocity arrays are equally long but out of order in time. The colour arrays hold two
    // times, one minimum and two maxima, so just the first colour key is complete.
    ComponentRecord record(ParticleSystemSystem::Id);
    record.SetArray("Velocity_Time", std::vector<float>{0.5f, 0.0f, 1.0f})
        .SetArray("Velocity_Min", mins)
        .SetArray("Velocity_Max", maxes)
        .SetArray("Color_Time", std::vector<float>{0.0f, 1.0f})
        .SetArray("Color_Min", std::vector<Color>{Color(1, 0, 0, 1)})
        .SetArray("Color_Max", std::vector<Color>{Color(1, 0, 0, 1), Color(0, 0, 1, 1)});
    const ParticleSystem* system = Particles(effect(record));
    const auto& velocity = system->VelocityFrames();
    ASSERT_EQ(velocity.size(), 3u);
    // Sorting the times 0.5, 0, 1 brings the second key to the front, and its values must travel
    // with it: velocity[0] has the minimum (0, 0, 0) and the maximum (0, 1, 0).
    const float times[] = {0.0f, 0.5f, 1.0f};
    const unsigned from[] = {1, 0, 2};   // each key keeps the Min and Max of its own position
    for (unsigned k = 0; k < 3; ++k) {
        EXPECT_EQ(velocity[k].time, times[k]);
        EXPECT_EQ(velocity[k].value.first.x, mins[from[k]].x);
        EXPECT_EQ(velocity[k].value.second.y, maxes[from[k]].y);
    }
    EXPECT_EQ(system->ColorFrames().size(), 1u);   // one minimum: one key
}

TEST_F(ParticleSystemSystemTest, UpdateCarriesTheWorldMatrixAndAnEntityWithoutTransformIsSkipped) {
    // The fixed lifetime of 5 keeps the first particle alive while its slot is read below.
    const EntityHandle entity = effect(ComponentRecord(ParticleSystemSystem::Id).Set("SpawnLifeTime", Vector2(5, 5)));
    Get<TransformSystem, TransformHandle>(entity).Position(Vector3(3, 4, 5));
    const EntityHandle bare = Make("Bare", {ComponentRecord(ParticleSystemSystem::Id)});
    Frame();
    const ParticleSystem* system = Particles(entity);
    // Translation sits in the last column of the matrix, so these two elements are x and z.
    EXPECT_EQ(system->Transform()[0][3], 3.0f);
    EXPECT_EQ(system->Transform()[2][3], 5.0f);
    const Vector3 spawned = system->GetParticles().positions[0];   // no emitter: at the origin
    EXPECT_EQ(spawned.x, 3.0f);
    EXPECT_EQ(spawned.y, 4.0f);
    // A default effect spawns in its first update, so an empty list shows that this one was not
    // updated.
    EXPECT_TRUE(LiveSlots(Particles(bare)->GetParticles()).empty());
}

TEST_F(ParticleSystemSystemTest, TwoResizesBeforeAHandshakeEndAtTheLastCapacityUndrawnInBetween) {
    const EntityHandle entity = effect(ComponentRecord(ParticleSystemSystem::Id));
    ParticleSystem* system = Particles(entity);
    AttachRenderer(*system, log_);
    Frame();
    EXPECT_EQ(log_.renders, 1);
    ParticleSystemHandle component = handle(entity);
    // Each call only queues its work and holds back drawing until that work has run. Meanwhile the
    // system keeps its 50 slots and its live particles.
    component.ResizeParticleSystem(20);
    component.ResizeParticleSystem(30);
    world_.Update(0.016f);   // updated, not drawn, while the resizes wait
    EXPECT_EQ(log_.renders, 1);
    EXPECT_EQ(system->Capacity(), 50u);
    EXPECT_FALSE(LiveSlots(system->GetParticles()).empty());
    Seam();
    EXPECT_EQ(system->Capacity(), 30u);
    // Each resize has to lift its own hold on drawing. A leftover count would keep the effect
    // undrawn.
    EXPECT_EQ(component.SuppressRender(), 0u);
    // Both queued resizes run, but each uses the last capacity asked for, so the system is
    // initialised for 30 twice and not for 20 in between.
    EXPECT_EQ(std::count(log_.calls.begin(), log_.calls.end(), "Init 30"), 2);
    Frame();
    EXPECT_EQ(log_.renders, 2);
}

TEST_F(ParticleSystemSystemTest, ARemovedComponentIsDroppedAtOnceAndReleasedAtTheNextHandshake) {
    const EntityHandle entity = effect(ComponentRecord(ParticleSystemSystem::Id));
    AttachRenderer(*Particles(entity), log_);
    ParticleSystemHandle component = handle(entity);
    world_.RemoveComponent(entity.Handle(), ParticleSystemSystem::Id);
    Seam();   // the removal: deinitialised and destroyed
    EXPECT_FALSE(entity.ComponentExists(ParticleSystemSystem::Id));
    // The handle loses the system at once, although the object lives on until the next seam: the
    // empty log shows that its renderer has not been told anything yet.
    EXPECT_EQ(component.GraphicsParticleSystem(), nullptr);
    EXPECT_TRUE(log_.calls.empty());
    Seam();
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"Deinit"}));
    EXPECT_TRUE(log_.destroyed);
}

TEST_F(ParticleSystemSystemTest, AResizeOfAComponentRemovedBeforeItRunsDoesNothing) {
    const EntityHandle entity = effect(ComponentRecord(ParticleSystemSystem::Id));
    AttachRenderer(*Particles(entity), log_);
    world_.RemoveComponent(entity.Handle(), ParticleSystemSystem::Id);
    // Queued while the component still exists, since the removal is waiting for the seam as well.
    handle(entity).ResizeParticleSystem(10);
    Seam();   // the removal runs first, then the resize finds no component
    Seam();
    // A resize that still took effect would add its own Deinit and an "Init 10" to the log.
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"Deinit"}));   // the release only
}

// The system took its settings when it was built, so the running effect keeps its old values after
// these writes, while the handle already reads back 9. To alter a live effect, set the
// ParticleSystem itself.
TEST_F(ParticleSystemSystemTest, HandleWritesChangeTheColumnsOnlyOnceTheSystemRuns) {
    const EntityHandle entity = effect(ComponentRecord(ParticleSystemSystem::Id));
    ParticleSystemHandle component = handle(entity);
    component.Enabled(0);
    component.SpawnAmount(Vector2(9, 9));
    EXPECT_TRUE(Particles(entity)->Enabled());
    EXPECT_EQ(Particles(entity)->SpawnAmount(), std::make_pair(1, 3));
    EXPECT_EQ(component.SpawnAmount().x, 9.0f);
}

}  // namespace
}  // namespace Talvek
