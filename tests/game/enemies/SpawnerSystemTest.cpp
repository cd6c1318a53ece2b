#include "game/enemies/SpawnerSystem.h"

#include <array>
#include <fstream>

#include "engine/foundation/math/Random.h"
#include "engine/world/Attribute.h"
#include "game/framework/SquirrelWrapSystem.h"
#include "tests/game/ai/ActionFixture.h"
#include "tests/game/framework/ScriptWorldFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

class SpawnerSystemTest : public ActionFixture {
protected:
    // Concepts: a grunt of heat 5 (combat and enemy), a post without combat.
    void concepts() {
        shelve({{"Grunt", {transformAt({0, 0, 0}), combat("ENEMY").Set("Heat", int32_t(5)), Record(EnemySystem::Id)}},
                {"Post", {transformAt({0, 0, 0})}}});
    }
    // A spawner over points A at (1, 0, 2) turned 90 degrees about y and B at (5, 0, 6),
    // weighing 1 and 3.
    SpawnerHandle spawner(std::vector<std::string> names = {"A", "B"}, FloatList weights = {2, {1, 3}}) {
        make("A", {transformAt({1, 0, 2}, {0, 90, 0})});
        make("B", {transformAt({5, 0, 6})});
        frame();
        return handleOf<SpawnerHandle>(
            make("Spawner", {Record(SpawnerSystem::Id).SetStrings("Spawners_Name", names).Set("Spawners_Probability", weights)}));
    }
    // One frame, then the handshake that creates what it released.
    void frameAndSeam(float dt) {
        frame(dt);
        seam();
    }
    static Vector3 position(const Talvek::EntityHandle& e) { return handleOf<Talvek::TransformHandle>(e).Position(); }
};

TEST_F(SpawnerSystemTest, ANegativePointIsDrawnByWeight) {
    concepts();
    SpawnerHandle s = spawner();
    struct Case {
        float draw;
        unsigned point;
    } cases[] = {{0.0f, 0}, {1.0f, 0}, {1.001f, 1}, {4.0f, 1}, {9.0f, 1}};
    for (const Case& c : cases) {
        const std::size_t before = s.Queue(c.point).size();
        s.QueueSpawnWithDraw("Post", -1, c.draw);
        EXPECT_EQ(s.Queue(c.point).size(), before + 1) << c.draw;
    }
    s.QueueSpawn("Post", 1);
    EXPECT_EQ(s.Queue(1).size(), 4u);
}

TEST_F(SpawnerSystemTest, EachPointReleasesOneNameEvery1Point7SecondsAtItsPlace) {
    concepts();
    SpawnerHandle s = spawner();
    for (int n = 0; n < 3; ++n) {
        s.QueueSpawn("Post", 0);
    }
    s.QueueSpawn("Post", 1);
    // dt 0.25: a point released at update 1 next releases at update 9, then 17.
    std::vector<std::size_t> counts;
    for (int update = 1; update <= 17; ++update) {
        frameAndSeam(0.25f);
        counts.push_back(named("Post").size());
    }
    EXPECT_EQ(counts[0], 2u);   // one from each point at once
    EXPECT_EQ(counts[7], 2u);
    EXPECT_EQ(counts[8], 3u);
    EXPECT_EQ(counts[15], 3u);
    EXPECT_EQ(counts[16], 4u);
    const auto posts = named("Post");
    EXPECT_VEC3(position(posts[0]), Vector3(1, 0, 2));
    EXPECT_NEAR(handleOf<Talvek::TransformHandle>(posts[0]).Rotation().y, 90.0f, 1e-3f);
    EXPECT_VEC3(position(posts[1]), Vector3(5, 0, 6));
    EXPECT_EQ(s.Heat(), 0);
    EXPECT_TRUE(s.LiveSpawns().empty());   // no combat: not watched
}

TEST_F(SpawnerSystemTest, HeatRisesOnQueueAndFallsOnceAtTheKill) {
    concepts();
    SpawnerHandle s = spawner();
    s.QueueSpawn("Grunt", 0);
    s.QueueSpawn("Grunt", 1);
    EXPECT_EQ(s.Heat(), 10);
    frameAndSeam(0.25f);
    const auto grunts = named("Grunt");
    ASSERT_EQ(grunts.size(), 2u);
    ASSERT_EQ(s.LiveSpawns().size(), 2u);
    EXPECT_EQ(s.WatchPool().Used(), 2);
    EnemyHandle enemy = handleOf<EnemyHandle>(grunts[0]);
    EXPECT_EQ(enemy.State(), EnemyState::Birth);
    EXPECT_EQ(enemy.Aggressive(), 1);

    of(grunts[0]).KillListeners().Invoke(nullptr);
    EXPECT_EQ(s.Heat(), 5);
    EXPECT_EQ(s.LiveSpawns().size(), 1u);
    // A later spawn, then the dead one's listener again: neither the heat nor the new watch moves.
    s.QueueSpawn("Grunt", 0);
    for (int n = 0; n < 8; ++n) {
        frameAndSeam(0.25f);
    }
    ASSERT_EQ(s.LiveSpawns().size(), 2u);
    EXPECT_EQ(s.Heat(), 10);
    of(grunts[0]).KillListeners().Invoke(nullptr);
    EXPECT_EQ(s.Heat(), 10);
    EXPECT_EQ(s.LiveSpawns().size(), 2u);
    // The record of the dead spawn is freed once its entity is gone, and its slot serves again.
    Talvek::EntityHandle dead = grunts[0];
    world_->DestroyEntity(dead);
    seam();
    frame(0.25f);
    EXPECT_EQ(s.WatchPool().Used(), 2);
    s.QueueSpawn("Grunt", 1);
    for (int n = 0; n < 8; ++n) {
        frameAndSeam(0.25f);
    }
    EXPECT_EQ(s.WatchPool().Used(), 3);
    EXPECT_EQ(s.Heat(), 15);
}

TEST_F(SpawnerSystemTest, BadPointsAndNamesQueueNothingOrGiveTheirHeatBack) {
    concepts();
    SpawnerHandle s = spawner({"A", "Nowhere"}, {1, {2}});
    s.QueueSpawn("Grunt", 2);   // past the points
    EXPECT_EQ(s.Heat(), 0);
    s.QueueSpawnWithDraw("Grunt", -1, 0.5f);   // the missing weight counts 0: point 0 holds all
    EXPECT_EQ(s.Queue(0).size(), 1u);
    s.QueueSpawn("Grunt", 1);                  // a point without an entity
    EXPECT_EQ(s.Heat(), 10);
    frameAndSeam(0.25f);
    EXPECT_EQ(s.Heat(), 5);
    EXPECT_TRUE(s.Queue(1).empty());
    EXPECT_EQ(named("Grunt").size(), 1u);
    s.QueueSpawn("NoSuchConcept", 0);
    for (int n = 0; n < 9; ++n) {
        frameAndSeam(0.25f);
    }
    EXPECT_EQ(named("Grunt").size(), 1u);

    SpawnerHandle none = handleOf<SpawnerHandle>(make("Empty", {Record(SpawnerSystem::Id)}));
    none.QueueSpawn("Grunt", -1);
    EXPECT_EQ(none.PointCount(), 0u);
    EXPECT_EQ(none.Heat(), 0);
}

TEST_F(SpawnerSystemTest, PastItsWatchSlotsASpawnGoesUnwatchedWithItsHeatReturned) {
    concepts();
    // Sixty-four points on one place release 64 names per round: 501 grunts take eight.
    const unsigned points = Talvek::ATTRIBUTE_ARRAY_SLOTS;
    FloatList weights{points, {}};
    weights.values.fill(1.0f);
    SpawnerHandle s = spawner(std::vector<std::string>(points, "A"), weights);
    const unsigned count = SpawnerSystem::WATCH_SLOTS + 1;
    for (unsigned n = 0; n < count; ++n) {
        s.QueueSpawn("Grunt", static_cast<int>(n % points));
    }
    ASSERT_EQ(s.Heat(), int32_t(5 * count));
    testing::internal::CaptureStderr();
    for (int n = 0; n < 20 && named("Grunt").size() < count; ++n) {
        frameAndSeam(2.0f);   // past the release interval: a point releases every other frame
    }
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(named("Grunt").size(), count);
    EXPECT_EQ(s.LiveSpawns().size(), SpawnerSystem::WATCH_SLOTS);
    EXPECT_EQ(s.WatchPool().Used(), int32_t(SpawnerSystem::WATCH_SLOTS));
    EXPECT_EQ(s.WatchPool().Size(), SpawnerSystem::WATCH_SLOTS);   // the records never moved
    EXPECT_EQ(s.Heat(), int32_t(5 * SpawnerSystem::WATCH_SLOTS));
    EXPECT_NE(log.find("\"Grunt\" is not watched"), std::string::npos) << log;
}

TEST_F(SpawnerSystemTest, ANameTheFrameMemoryRefusesStaysQueuedForALaterFrame) {
    concepts();
    SpawnerHandle s = spawner();
    s.QueueSpawn("Post", 0);
    // This frame's allocator filled to its end: no room for a request.
    Talvek::SyncPoint::FrameAlloc& memory = world_->FactoryPtr()->SyncPoint()->FrameAllocator();
    ASSERT_NE(memory.Allocate(Talvek::SyncPoint::FRAME_ALLOCATOR_SIZE - memory.Used()), nullptr);
    testing::internal::CaptureStderr();
    frameAndSeam(0.25f);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("no frame memory for spawning \"Post\"; kept queued"), std::string::npos) << log;
    EXPECT_EQ(s.Queue(0).size(), 1u);
    EXPECT_EQ(s.Timer(0), 0.0f);
    EXPECT_TRUE(named("Post").empty());
    frameAndSeam(0.25f);   // the other frame's allocator, emptied at the seam
    EXPECT_TRUE(s.Queue(0).empty());
    ASSERT_EQ(named("Post").size(), 1u);
    EXPECT_VEC3(position(named("Post")[0]), Vector3(1, 0, 2));
}

// The natives run in script machines of the world: scripts compiled into the concepts' folder.
class SpawnerNativeTest : public SpawnerSystemTest {
protected:
    Talvek::EntityHandle scripted(const std::string& name, const std::string& source) {
        std::ofstream(name + ".cnut", std::ios::binary) << ::Quillmoor::Test::CompileScript(source);
        return make(name, {Record(SquirrelWrapSystem::Id).Set("FileName", Talvek::FixedString(name + ".cnut"))});
    }
    static void trigger(const Talvek::EntityHandle& e) { handleOf<SquirrelWrapHandle>(e).Trigger(); }
};

TEST_F(SpawnerNativeTest, SpawnQueuesEachSpecsDrawnCountAndSkipsBadOnes) {
    concepts();
    SpawnerHandle s = spawner();
    Talvek::Random::Shared().Seed(7);
    auto script = scripted("Wave", R"(
        function main() {
            local id = FindEntity("Spawner");
            SpawnerSpawn(id, 1, ["Grunt", 3, 3], "junk", ["Post"], ["Post", 2, 1]);
            SpawnerSpawn(id, -1, ["Post", 4, 4]);
            SpawnerSpawn(id, 0);
            SpawnerSpawn(9999, 0, ["Grunt", 1, 1]);
        })");
    trigger(script);
    world_->Update(0.0f);   // the script runs; the spawner's own update comes after
    seam();
    // Three grunts, two posts for [Post, 2, 1] (a maximum below the minimum) and four more.
    const std::size_t total = s.Queue(0).size() + s.Queue(1).size() + named("Grunt").size() + named("Post").size();
    EXPECT_EQ(total, 9u);
    EXPECT_EQ(s.Heat(), 15);
}

TEST_F(SpawnerNativeTest, EachWaitingScriptResumesAtItsOwnThreshold) {
    concepts();
    SpawnerHandle s = spawner();
    s.QueueSpawn("Grunt", 0);
    s.QueueSpawn("Grunt", 1);   // heat 10
    auto low = scripted("Low", R"(
        function main() { local id = FindEntity("Spawner"); SpawnerWaitHeat(id, 0); SpawnerSpawn(id, 0, ["Post", 1, 1]); })");
    auto high = scripted("High", R"(
        function main() { local id = FindEntity("Spawner"); SpawnerWaitHeat(id, 5); SpawnerSpawn(id, 1, ["Post", 1, 1]); })");
    trigger(low);
    trigger(high);
    frameAndSeam(0.25f);
    EXPECT_EQ(s.Waiters().size(), 2u);
    const auto grunts = named("Grunt");
    ASSERT_EQ(grunts.size(), 2u);
    of(grunts[0]).KillListeners().Invoke(nullptr);   // heat 5: only High goes on
    for (int n = 0; n < 3; ++n) {
        frameAndSeam(0.25f);
    }
    EXPECT_EQ(s.Waiters().size(), 1u);
    EXPECT_EQ(s.Queue(1).size(), 1u);   // point 1 waits out its timer
    EXPECT_TRUE(s.Queue(0).empty());
    of(grunts[1]).KillListeners().Invoke(nullptr);
    for (int n = 0; n < 3; ++n) {
        frameAndSeam(0.25f);
    }
    EXPECT_TRUE(s.Waiters().empty());
    EXPECT_EQ(s.Queue(0).size(), 1u);
}

}  // namespace
}  // namespace Quillmoor::Testing
