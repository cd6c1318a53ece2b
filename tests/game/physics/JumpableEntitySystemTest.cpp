#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "game/physics/ColliderPlaneSystem.h"
#include "game/physics/ColliderSphereSystem.h"
#include "game/physics/HeightMapCollision.h"
#include "game/physics/JumpableEntitySystem.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::TransformHandle;
using Talvek::Vector3;
using Testing::Record;

constexpr unsigned KB = ComponentTypeId::KinematicBody;
constexpr float Frame60 = 1.0f / 60.0f;

class JumpableEntitySystemTest : public Testing::EntityFixture {
protected:
    EntityHandle makeWalker(const Vector3& at, const Record& jump, float radius = 0.1f) {
        return make("Walker", {transformAt(at), Record(KB).Set<uint8_t>("CollisionLayerEnvironment", 1),
                               Record(ColliderSphereSystem::Id).Set("Radius", radius), jump});
    }
    static Record jumper() { return Record(JumpableEntitySystem::Id); }
    // A static floor plane over the unit cell (x, z) at height y (bodies stand at height 0, so
    // the height goes into the corners).
    void makeFloor(unsigned x, unsigned z, float y) {
        make("Floor", {transformAt(Vector3(float(x), 0, float(z))), Record(KB).Set<float>("Mass", 0.0f),
                       Record(ColliderPlaneSystem::Id).Set("V0", Vector3(0, y, 1)).Set("V1", Vector3(1, y, 1))
                           .Set("V2", Vector3(0, y, 0))});
    }
    static KinematicBody& body(const EntityHandle& e) { return *handleOf<KinematicBodyHandle>(e).Body(); }
    static JumpableEntityHandle jump(const EntityHandle& e) { return handleOf<JumpableEntityHandle>(e); }
};

TEST_F(JumpableEntitySystemTest, NothingChangesAtDtZeroAndStandingStillClearsTheJumpState) {
    makeMap(4, 4);
    const EntityHandle walker = makeWalker({1.5f, 0, 1.5f}, jumper());
    PhysicsWorld::Instance().Build();
    KinematicBody& b = body(walker);
    b.flags_ |= PhysicsBody::Airborne;
    world_->Update(0.0f);
    EXPECT_TRUE(b.Has(PhysicsBody::Airborne));
    world_->Update(Frame60);
    EXPECT_FALSE(b.Has(PhysicsBody::Airborne));
    EXPECT_EQ(jump(walker).VerticalSpeed(), 0.0f);
}

// One update of a walker at (1.5, 0, 1.5) heading +X with speed 1 towards cell (2, 1).
TEST_F(JumpableEntitySystemTest, EdgeHopsTakeOffWithTheFactorOfTheirGround) {
    struct Case {
        const char* name;
        uint8_t aheadCode;       // height code of cell (2, 1)
        float floorUnder;        // a floor plane over the walker's cell at this height, or none (NAN)
        float floorAhead;        // a floor plane over cell (2, 1), or none
        float dt;
        float factor;            // m, or 0 for no hop
    };
    const float none = std::nanf("");
    const Case cases[] = {
        {"a drop of 0.5 off the ground", TileMap::GroundLevelCode - 1, none, none, Frame60, 0.75f},
        {"a drop of 0.5 at 120 frames a second", TileMap::GroundLevelCode - 1, none, none, 1.0f / 120.0f, 0.75f},
        {"level ground: no hop", TileMap::GroundLevelCode, none, none, Frame60, 0.0f},
        {"onto a raised floor plane", TileMap::GroundLevelCode, none, 0.25f, Frame60, 0.875f},
        {"a ledge of 0.5 up from a floor plane", TileMap::GroundLevelCode + 1, 0.0f, none, Frame60, 1.0f},
        {"a step of 0.25 from a floor plane: no hop", TileMap::GroundLevelCode, 0.0f, 0.25f, Frame60, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeMap(4, 4);
        setGround(2, 1, 0, c.aheadCode);
        if (!std::isnan(c.floorUnder)) {
            makeFloor(1, 1, c.floorUnder);
        }
        if (!std::isnan(c.floorAhead)) {
            makeFloor(2, 1, c.floorAhead);
        }
        const EntityHandle walker = makeWalker({1.5f, 0, 1.5f}, jumper().Set<float>("JumpForce", 0.5f), 0.6f);
        PhysicsWorld::Instance().Build();
        body(walker).velocity_ = Vector3(1, 0, 0);
        world_->Update(c.dt);

        const bool fast = c.dt < Frame60;
        const JumpableEntityHandle j = jump(walker);
        if (c.factor == 0.0f) {
            EXPECT_VEC3(j.JumpVector(), Vector3::Zero);
        } else {
            EXPECT_VEC3(j.JumpVector(), Vector3(1.125f * (fast ? 1.25f : 1.0f), 0, 0));
            // Take-off, then this frame's part of the flight.
            EXPECT_NEAR(j.VerticalSpeed(), 0.5f * c.factor * (fast ? 0.7f : 1.0f) - 0.23f * c.dt, 1e-5f);
            EXPECT_FLOAT_EQ(j.TakeOffHeight(), 0.0f);
        }
        resetWorld();
    }
}

// A walker pressed against the east edge of cell (1, 1), standing on a floor plane at the
// given height over that cell; cell (2, 1) beyond is ground at 0.
TEST_F(JumpableEntitySystemTest, WallJumpsTakeLowStepsAndDropsOnly) {
    struct Case {
        const char* name;
        float standOn;
        Vector3 velocity;
        float duration;
        float factor;   // 0: no jump
    };
    const Case cases[] = {
        {"a step of 0.6", -0.6f, {1, 0, 0}, Frame60, 0.0f},
        {"a step of 0.3", -0.3f, {1, 0, 0}, Frame60, 1.0f},
        {"a step of 0.15", -0.15f, {1, 0, 0}, Frame60, 0.75f},
        {"a drop", 0.3f, {1, 0, 0}, Frame60, 0.75f},
        {"a step of 0.05", -0.05f, {1, 0, 0}, Frame60, 0.0f},
        {"exactly diagonal", -0.3f, {1, 0, 1}, Frame60, 0.0f},
        {"wall jumps switched off", -0.3f, {1, 0, 0}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeMap(4, 4);
        makeFloor(1, 1, c.standOn);
        const Vector3 at(1.85f, c.standOn, 1.5f);
        const EntityHandle walker =
            makeWalker(at, jumper().Set<float>("JumpTriggerDuration", c.duration).Set<float>("JumpForce", 0.5f));
        PhysicsWorld::Instance().Build();
        KinematicBody& b = body(walker);
        b.velocity_ = c.velocity;
        b.contacts_.push_back(HeightMapCollision::WallBody());   // pressed against the tile wall
        world_->Update(Frame60);

        const JumpableEntityHandle j = jump(walker);
        if (c.factor == 0.0f) {
            EXPECT_VEC3(j.JumpVector(), Vector3::Zero);
            EXPECT_FALSE(b.Has(PhysicsBody::Airborne));
        } else {
            EXPECT_VEC3(j.JumpVector(), Vector3(1.125f, 0, 0));
            EXPECT_NEAR(j.VerticalSpeed(), 0.5f * c.factor, 1e-5f);
            EXPECT_TRUE(b.Has(PhysicsBody::Airborne));
            EXPECT_NEAR(j.TakeOffHeight(), c.standOn, 1e-4f);
            EXPECT_NEAR(j.LandingHeight(), c.standOn, 1e-4f);
            EXPECT_VEC3(j.SafePosition(), at);
        }
        resetWorld();
    }
}

TEST_F(JumpableEntitySystemTest, ALandingFarBelowIsAPitAndTheSafePositionUndoesIt) {
    makeMap(6, 4);
    // A pit 1.5 deep: not walkable, so no tile wall stands at its rim.
    for (unsigned x = 3; x < 6; ++x) {
        setGround(x, 1, 0, TileMap::GroundLevelCode - 3);
        setFlags(x, 1, TileFlag::Water);
    }
    const Vector3 start(1.5f, 0, 1.5f);
    const EntityHandle walker = make("Walker", {transformAt(start),
                                                Record(KB).Set<uint8_t>("CollisionLayerEnvironment", 1).Set<uint8_t>("UseHeightMap", 1),
                                                Record(ColliderSphereSystem::Id).Set("Radius", 0.3f),
                                                jumper().Set<float>("JumpForce", 0.05f)});
    PhysicsWorld::Instance().Build();
    KinematicBodyHandle mover = handleOf<KinematicBodyHandle>(walker);
    const JumpableEntityHandle j = jump(walker);
    bool flew = false;
    for (int n = 0; n < 240 && !(flew && j.JumpVector().IsZero()); ++n) {
        if (j.JumpVector().IsZero()) {
            mover.Velocity(Vector3(2, 0, 0));
        }
        frame();
        flew |= !j.JumpVector().IsZero();
    }
    ASSERT_TRUE(flew);
    EXPECT_NEAR(j.LandingHeight(), -1.5f, 1e-3f);
    EXPECT_TRUE(j.FellIntoPit());

    const Vector3 before = mover.Body()->position_;
    JumpableEntityHandle back = j;
    back.ReturnToSafePosition();
    EXPECT_VEC3(mover.Body()->previousPosition_, before);
    EXPECT_VEC3(mover.Body()->position_, start);
    TransformHandle transform = handleOf<TransformHandle>(walker);
    EXPECT_VEC3(transform.Position(), start);
    transform.RecomputeWorld();
    EXPECT_FALSE(j.FellIntoPit());

    // A pit cell (flag 0x40) is a fall too, unless a floor plane spans it.
    setFlags(1, 1, TileFlag::Walkable | TileFlag::Water);
    EXPECT_TRUE(j.FellIntoPit());
    makeFloor(1, 1, 0.0f);
    PhysicsWorld::Instance().commitPending_();
    EXPECT_FALSE(j.FellIntoPit());
}

}  // namespace
}  // namespace Quillmoor
