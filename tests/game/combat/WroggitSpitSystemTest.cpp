#include "game/combat/WroggitSpitSystem.h"

#include <cmath>

#include "game/combat/CombatEvent.h"
#include "tests/game/combat/CombatFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::EntityHandle;
using Talvek::Vector3;

class WroggitSpitSystemTest : public CombatFixture {
protected:
    // A spit made at from, aimed at to, from the spitter at the target (ids), with a reflector
    // of radius 0.3 unless told otherwise.
    EntityHandle spit(const Vector3& from, const Vector3& to, const EntityHandle& spitter, const EntityHandle& target,
                      bool reflector = true) {
        std::vector<Record> records{transformAt(from), Record(WroggitSpitSystem::Id)
                                                           .Set("TargetPos", to)
                                                           .Set("SourceEntityIndex", spitter.Handle())
                                                           .Set("TargetEntityIndex", target.Handle())};
        if (reflector) {
            records.push_back(Record(WroggitSpitReflectorSystem::Id).Set("Radius", 0.3f));
        }
        return make("Spit", records);
    }
    static WroggitSpitHandle handle(const EntityHandle& e) { return handleOf<WroggitSpitHandle>(e); }
    WroggitSpitReflectorSystem& reflectors() {
        return *static_cast<WroggitSpitReflectorSystem*>(world_->SystemByType(WroggitSpitReflectorSystem::Id));
    }
    // A swing of the player's from apex toward the point.
    static ConicAttackEvent swing(const Vector3& apex, const Vector3& toward) {
        ConicAttackEvent cone;
        cone.apex = Talvek::Vector2(apex.x, apex.z);
        Vector3 d = toward - apex;
        d.y = 0;
        cone.direction = d.Normalized();
        cone.angle = 90.0f;
        cone.range = 2.0f;
        return cone;
    }
};

TEST_F(WroggitSpitSystemTest, FliesAnEasedArcBurstsAtTheEndAndGoesASecondLater) {
    // 3 units at 1.5 a second: two halves of 1 s, up to 0.6 and down again.
    const EntityHandle s = spit({0, 0, 0}, {3, 0, 0}, EntityHandle(), EntityHandle());
    WroggitSpitHandle h = handle(s);
    EXPECT_FLOAT_EQ(h.HalfTime(), 1.0f);
    struct Row {
        float x, y;
    } rows[] = {{0.375f, 0.6f * (1 - 0.75f * 0.75f * 0.75f)}, {0.75f, 0.6f * (1 - 0.125f)},
                {1.125f, 0.6f * (1 - 0.25f * 0.25f * 0.25f)}, {1.5f, 0.6f},
                {1.875f, 0.6f - 0.6f * 0.25f * 0.25f * 0.25f}, {2.25f, 0.6f - 0.6f * 0.125f},
                {2.625f, 0.6f - 0.6f * 0.75f * 0.75f * 0.75f}, {3.0f, 0.0f}};
    for (const Row& r : rows) {
        EXPECT_FALSE(h.Burst());
        step(0.25f);
        EXPECT_VEC3(handleOf<Talvek::TransformHandle>(s).Position(), Vector3(r.x, r.y, 0));
    }
    EXPECT_TRUE(h.Burst());
    for (int n = 0; n < 4; ++n) {   // 1.0 s after the burst: still there
        step(0.25f);
        EXPECT_TRUE(world_->IsLive(s.Handle()));
    }
    step(0.25f);
    EXPECT_FALSE(world_->IsLive(s.Handle()));
}

TEST_F(WroggitSpitSystemTest, TheBurstFrameHitsTheWholeAimedFactionUnderIt) {
    const EntityHandle target = combatant("Player", {3, 0, 0}, combat("PLAYER", 50.0f, 0.45f).Set("YCenter", 0.0f));
    const EntityHandle near = combatant("Friend", {3.3f, 0, 0}, combat("PLAYER", 50.0f, 0.5f).Set("YCenter", 0.0f));
    const EntityHandle foe = combatant("Foe", {3, 0, 0.2f}, combat("ENEMY", 50.0f, 0.5f));
    const EntityHandle s = spit({0, 0, 0}, {3, 0, 0}, EntityHandle(), target);
    for (int n = 0; n < 7; ++n) {
        step(0.25f);
    }
    EXPECT_FLOAT_EQ(of(target).Health(), 50.0f);
    step(0.25f);
    EXPECT_TRUE(handle(s).Burst());
    EXPECT_FLOAT_EQ(of(target).Health(), 45.0f);
    EXPECT_FLOAT_EQ(of(near).Health(), 45.0f);
    EXPECT_FLOAT_EQ(of(foe).Health(), 50.0f);
}

TEST_F(WroggitSpitSystemTest, ASwingBatsItBackAtItsSpitterOnceAndHarder) {
    const EntityHandle spitter = combatant("Wroggit", {0, 0, 0}, combat("ENEMY", 50.0f, 0.4f).Set("YCenter", 0.0f));
    const EntityHandle player = combatant("Player", {6, 0, 0}, combat("PLAYER", 50.0f, 0.4f));
    const EntityHandle s = spit({0, 0, 0}, {6, 0, 0}, spitter, player);
    WroggitSpitHandle h = handle(s);
    for (int n = 0; n < 10; ++n) {   // 2.5 s of a 4 s flight: in its second half, at x 3.75
        step(0.25f);
    }
    ConicAttackEvent miss = swing({0, 0, 3}, {0, 0, 6});
    reflectors().ReflectSpits(miss);
    EXPECT_EQ(h.TargetFaction(), 1u);
    ConicAttackEvent bat = swing({4.5f, 0, 0}, {0, 0, 0});
    reflectors().ReflectSpits(bat);
    EXPECT_EQ(h.TargetFaction(), 2u);
    EXPECT_FLOAT_EQ(h.Damage(), 10.0f);
    EXPECT_EQ(h.Target().Handle(), spitter.Handle());
    EXPECT_FLOAT_EQ(h.Speed(), 3.0f);
    EXPECT_FLOAT_EQ(h.HalfTime(), 1.0f);
    EXPECT_FLOAT_EQ(h.Elapsed(), 0.75f);   // 0.5 s into the second half: 1.5 s mirrored, halved
    EXPECT_LT(h.Direction().x, 0.0f);
    reflectors().ReflectSpits(bat);   // used: nothing more
    EXPECT_FLOAT_EQ(h.Damage(), 10.0f);
    for (int n = 0; n < 12 && !h.Burst(); ++n) {
        step(0.25f);
    }
    EXPECT_TRUE(h.Burst());
    EXPECT_FLOAT_EQ(of(spitter).Health(), 40.0f);
    EXPECT_FLOAT_EQ(of(player).Health(), 50.0f);
}

TEST_F(WroggitSpitSystemTest, ReflectMirrorsTheTimeInEitherHalf) {
    struct Case {
        float elapsed, expected;
    } cases[] = {{0.25f, 0.375f}, {1.5f, 0.25f}, {1.0f, 0.0f}};
    for (const Case& c : cases) {
        WroggitSpitHandle h = handle(spit({0, 0, 0}, {3, 0, 0}, EntityHandle(), EntityHandle(), false));
        h.Elapsed(c.elapsed);
        h.Reflect();
        EXPECT_FLOAT_EQ(h.Elapsed(), c.expected) << c.elapsed;
        EXPECT_FLOAT_EQ(h.HalfTime(), 0.5f);
        EXPECT_VEC3(h.TargetPoint(), Vector3(0, 0, 0));
        EXPECT_VEC3(h.StartPoint(), Vector3(3, 0, 0));
    }
}

TEST_F(WroggitSpitSystemTest, AReflectorWithoutASpitGoesAndAStraightDropBurstsAtOnce) {
    const EntityHandle bare = make("Bare", {transformAt({1, 0, 0}), Record(WroggitSpitReflectorSystem::Id).Set("Radius", 0.3f)});
    ConicAttackEvent bat = swing({0, 0, 0}, {1, 0, 0});
    reflectors().ReflectSpits(bat);
    world_->ProcessQueues();
    EXPECT_FALSE(world_->IsLive(bare.Handle()));

    const EntityHandle s = spit({2, 1, 2}, {2, -3, 2}, EntityHandle(), EntityHandle(), false);
    EXPECT_FLOAT_EQ(handle(s).HalfTime(), 0.0f);
    step(0.25f);
    EXPECT_TRUE(handle(s).Burst());
    const Vector3 at = handleOf<Talvek::TransformHandle>(s).Position();
    EXPECT_VEC3(at, Vector3(2, 1, 2));
}

}  // namespace
}  // namespace Quillmoor::Testing
