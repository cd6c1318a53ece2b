#include "game/movement/SplineFollowerSystem.h"

#include "tests/game/movement/SplineFixture.h"
#include "tests/game/physics/NativeMachine.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

// A follower and a straight spline along -z from (0, 0, -1) to (0, 0, -3).
class SplineFollowerSystemTest : public SplineFixture {
protected:
    void SetUp() override {
        SplineFixture::SetUp();
        spline_ = path({Vector3(0, 0, 0), Vector3(0, 0, -1), Vector3(0, 0, -2), Vector3(0, 0, -3), Vector3(0, 0, -4)});
        follower_ = make("Ferry", {transformAt({5, 0, 5}, {0, 33, 0}), Record(SplineFollowerSystem::Id)});
    }
    SplineFollowerSystem& system() const { return *handleOf<SplineFollowerHandle>(follower_).System(); }
    unsigned row() const { return *handleOf<SplineFollowerHandle>(follower_).Component(); }
    // The follower is a root, so its local position is where the update put it this frame.
    Vector3 at() const { return handleOf<Talvek::TransformHandle>(follower_).Position(); }
    float yaw() const { return handleOf<Talvek::TransformHandle>(follower_).Rotation().y; }
    SQInteger call(SQFUNCTION native, const std::function<void(HSQUIRRELVM)>& push) {
        NativeMachine machine(world_.get());
        return machine.Call(native, push);
    }

    Talvek::EntityHandle spline_;
    Talvek::EntityHandle follower_;
};

TEST_F(SplineFollowerSystemTest, ARunCoversTheSplineInItsDurationThenFreesTheFollower) {
    const SQInteger ferry = SQInteger(follower_.Handle());
    const SQInteger path = SQInteger(spline_.Handle());
    EXPECT_EQ(call(&SplineFollowerSystem::SetSplineNative, [&](HSQUIRRELVM vm) {
                  sq_pushinteger(vm, ferry);
                  sq_pushinteger(vm, path);
                  sq_pushfloat(vm, 2.0f);
                  sq_pushbool(vm, SQFalse);
              }),
              1);
    ASSERT_FLOAT_EQ(system().Parameter(row()), 0.0f);
    for (int f = 0; f < 4; ++f) {
        world_->Update(0.25f);
    }
    EXPECT_FLOAT_EQ(system().Parameter(row()), 0.5f);
    EXPECT_VEC3(at(), Vector3(0, 0, -2));
    EXPECT_NEAR(yaw(), 0.0f, 1e-4f);   // travelling toward -z
    for (int f = 0; f < 4; ++f) {
        world_->Update(0.25f);
    }
    EXPECT_FLOAT_EQ(system().Parameter(row()), 1.0f);   // exactly 1 runs once more
    world_->Update(0.25f);
    EXPECT_LT(system().Parameter(row()), 0.0f);
    EXPECT_VEC3(at(), Vector3(0, 0, -3));
    world_->Update(0.25f);
    EXPECT_VEC3(at(), Vector3(0, 0, -3));   // free: left where it ended
}

TEST_F(SplineFollowerSystemTest, AZeroDurationEndsAtTheFirstUpdateWithTime) {
    system().SetSpline(row(), handleOf<SplineHandle>(spline_), 0.0f, true, true);
    world_->Update(0.0f);
    EXPECT_FLOAT_EQ(system().Parameter(row()), 0.0f);
    EXPECT_VEC3(at(), Vector3(0, 0, -1));
    world_->Update(0.1f);
    EXPECT_LT(system().Parameter(row()), 0.0f);
    EXPECT_VEC3(at(), Vector3(0, 0, -3));
    EXPECT_FLOAT_EQ(yaw(), 33.0f);   // keep rotation: never turned
}

TEST_F(SplineFollowerSystemTest, PlaceOnSplineStartHoldsAndBadIdsAreIgnored) {
    const SQInteger ferry = SQInteger(follower_.Handle());
    const SQInteger path = SQInteger(spline_.Handle());
    call(&SplineFollowerSystem::PlaceOnSplineStartNative, [&](HSQUIRRELVM vm) {
        sq_pushinteger(vm, ferry);
        sq_pushinteger(vm, path);
        sq_pushinteger(vm, 1);   // not a bool: reads as false
    });
    world_->Update(0.5f);
    world_->Update(0.5f);
    EXPECT_FLOAT_EQ(system().Parameter(row()), 0.0f);
    EXPECT_FALSE(system().Moving(row()));
    EXPECT_VEC3(at(), Vector3(0, 0, -1));
    EXPECT_FLOAT_EQ(yaw(), 0.0f);   // held at the start: atan2(0, 0)

    const struct {
        const char* name;
        std::function<void(HSQUIRRELVM)> push;
    } cases[] = {
        {"no entity", [&](HSQUIRRELVM vm) { sq_pushinteger(vm, 9999); sq_pushinteger(vm, path); sq_pushfloat(vm, 1); }},
        {"spline id on the follower",
         [&](HSQUIRRELVM vm) { sq_pushinteger(vm, ferry); sq_pushinteger(vm, ferry); sq_pushfloat(vm, 1); }},
        {"follower id on the spline",
         [&](HSQUIRRELVM vm) { sq_pushinteger(vm, path); sq_pushinteger(vm, path); sq_pushfloat(vm, 1); }},
        {"no arguments", [](HSQUIRRELVM) {}},
        {"negative id", [&](HSQUIRRELVM vm) { sq_pushinteger(vm, -1); sq_pushinteger(vm, path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call(&SplineFollowerSystem::SetSplineNative, c.push), 1);
        EXPECT_FALSE(system().Moving(row()));
    }
}

}  // namespace
}  // namespace Quillmoor::Testing
