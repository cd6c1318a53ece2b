#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "engine/foundation/math/Random.h"
#include "engine/world/Attribute.h"
#include "game/ai/SpawnActions.h"
#include "game/enemies/SpawnerListSystem.h"
#include "tests/game/ai/ActionFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

class SpawnActionTest : public ActionFixture {
protected:
    static Vector3 position(const Talvek::EntityHandle& entity) { return handleOf<Talvek::TransformHandle>(entity).Position(); }
};

TEST_F(SpawnActionTest, OrbsPopOutAtEqualAnglesAtAFixedHeight) {
    shelve({{"health_orb", {transformAt({0, 0, 0})}}});
    auto owner = make("Owner", {transformAt({4, 3, 2})});
    frame();
    std::set<size_t> counts;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        Talvek::Random::Shared().Seed(seed);
        EXPECT_EQ(action("A_SpawnOrb", owner)->Execute(0), StatusSuccess);
        seam();
        const auto orbs = named("health_orb");
        counts.insert(orbs.size());
        for (const auto& orb : orbs) {
            EXPECT_VEC3(position(orb), Vector3(4, 0.05f, 2));
            Talvek::EntityHandle gone = orb;
            world_->DestroyEntity(gone);
        }
        seam();
    }
    EXPECT_EQ(*counts.begin(), 2u);
    EXPECT_EQ(*counts.rbegin(), 9u);
}

TEST_F(SpawnActionTest, TheJavelinAndTheSpitAimAtTheEngagedTarget) {
    shelve({{"JavelinConcept", {transformAt({0, 0, 0})}}, {"WroggitSpit", {transformAt({0, 0, 0})}}});
    auto owner = combatant("Thrower", {1, 0, 1}, combat("ENEMY"), {Record(EnemySystem::Id)});
    auto target = combatant("Player", {4, 2, 1}, combat("PLAYER"));
    handleOf<EnemyHandle>(owner).Target(target);
    EXPECT_EQ(action("A_ThrowJavelin", owner, {{"SpawnHeight", "1.5"}})->Execute(0), StatusSuccess);
    EXPECT_EQ(action("A_WroggitSpit", owner, {{"SpawnHeight", "0.5"}})->Execute(0), StatusSuccess);
    seam();
    const auto javelins = named("JavelinConcept");
    ASSERT_EQ(javelins.size(), 1u);
    EXPECT_VEC3(position(javelins[0]), Vector3(1, 1.5f, 1));
    EXPECT_VEC3(handleOf<Talvek::TransformHandle>(javelins[0]).Rotation(), Vector3(0, 90, 0));
    const auto spits = named("WroggitSpit");
    ASSERT_EQ(spits.size(), 1u);
    EXPECT_VEC3(position(spits[0]), Vector3(1, 0.5f, 1));

    handleOf<EnemyHandle>(owner).Target({});
    EXPECT_EQ(action("A_ThrowJavelin", owner)->Execute(0), StatusError);
    EXPECT_EQ(action("A_WroggitSpit", owner, {{"Concept", "NoSuchThing"}})->Execute(0), StatusError);
}

TEST_F(SpawnActionTest, SaplingsLandWithinTheirClassOfMissAndFaceTheirFlight) {
    shelve({{"SaplingProjectile", {transformAt({0, 0, 0})}}});
    auto owner = combatant("Sapling", {0, 0, 0}, combat("ENEMY"), {Record(EnemySystem::Id)});
    auto target = combatant("Player", {5, 0, 0}, combat("PLAYER"));
    handleOf<EnemyHandle>(owner).Target(target);
    for (const char* accuracy : {"1", "0"}) {
        for (int n = 0; n < 10; ++n) {
            EXPECT_EQ(action("A_AttackArcProjectileEnemy", owner, {{"Accuracy", accuracy}, {"SpawnHeight", "0"}})->Execute(0),
                      StatusSuccess);
        }
        seam();
        for (auto& sapling : named("SaplingProjectile")) {
            // Spawned 0.1 toward its aim point; the aim point lies on the line from the owner.
            const Vector3 at = position(sapling);
            EXPECT_NEAR(at.Length(), 0.1f, 1e-4f);
            const float yaw = handleOf<Talvek::TransformHandle>(sapling).Rotation().y;
            EXPECT_NEAR(std::atan2(at.z, at.x), yaw, 1e-3f);
            world_->DestroyEntity(sapling);
        }
        seam();
    }
}

TEST_F(SpawnActionTest, ReinforcementsComeToAFreePointNextToThePlayer) {
    walledMap();
    shelve({{"Grunt", {transformAt({0, 0, 0}), combat("ENEMY"), Record(EnemySystem::Id)}}});
    auto owner = make("Caller", {transformAt({6, 0, 6}), Record(EnemySystem::Id)});
    EXPECT_EQ(action("A_ExecuteSpawnEntity", owner)->Execute(0), StatusError);   // no list, no player
    // The player stands just west of the wall at x = 4: the east points lie behind it.
    make("Player", {transformAt({3.5f, 0, 4.5f})});
    auto list = make("SpawnerList", {Record(SpawnerListSystem::Id)
                                         .SetStrings("Entity_Types", {"Grunt"})
                                         .Set("Probability", FloatList{1, {1}})});
    frame();
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        Talvek::Random::Shared().Seed(seed);
        EXPECT_EQ(action("A_ExecuteSpawnEntity", owner)->Execute(0), StatusSuccess);
        const Vector3 at = handleOf<SpawnerListHandle>(list).SpawnPosition();
        EXPECT_LT(at.x, 4.0f) << seed;
        EXPECT_LE(std::fabs(at.z - 4.5f), 2.0f);
        EXPECT_FLOAT_EQ(at.y, 0.0f);
    }
    frame();   // the list creates the last pick, in Birth
    const auto grunts = named("Grunt");
    ASSERT_EQ(grunts.size(), 1u);
    EXPECT_EQ(handleOf<EnemyHandle>(grunts[0]).State(), EnemyState::Birth);
    EXPECT_EQ(handleOf<EnemyHandle>(grunts[0]).Aggressive(), 1);
}

TEST_F(SpawnActionTest, TheListPicksByWeight) {
    shelve({{"Grunt", {transformAt({0, 0, 0})}}, {"Brute", {transformAt({0, 0, 0})}}});
    auto list = handleOf<SpawnerListHandle>(make("List", {Record(SpawnerListSystem::Id)
                                                              .SetStrings("Entity_Types", {"Grunt", "Brute"})
                                                              .Set("Probability", FloatList{2, {1, 3}})}));
    struct Case {
        float draw;
        int32_t picked;
    } cases[] = {{0.0f, 0}, {0.99f, 0}, {1.0f, 1}, {3.99f, 1}, {4.0f, 1}, {0.5f, 0}, {4.0f, 0}};
    for (const Case& c : cases) {
        list.SpawnWithDraw(c.draw);
        EXPECT_EQ(list.Picked(), c.picked) << c.draw;
    }
    list.SpawnPosition({2, 0, 3});
    list.SpawnWithDraw(2.0f);
    frame();
    EXPECT_FALSE(list.Requested());
    ASSERT_EQ(named("Brute").size(), 1u);
    EXPECT_VEC3(position(named("Brute")[0]), Vector3(2, 0, 3));
}

}  // namespace
}  // namespace Quillmoor::Testing
