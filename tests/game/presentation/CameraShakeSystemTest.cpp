#include "game/presentation/CameraShakeSystem.h"

#include <gtest/gtest.h>

#include "engine/foundation/math/Random.h"
#include "tests/game/physics/NativeMachine.h"
#include "tests/game/presentation/AnimatedWorldFixture.h"

namespace Quillmoor::Test {
namespace {

using Talvek::EntityHandle;
using Talvek::TransformHandle;
using Talvek::Vector3;

class CameraShakeSystemTest : public AnimatedWorldFixture {
protected:
    Vector3 at(const EntityHandle& entity) { return HandleOf<TransformHandle>(entity).Position(); }
    void expectRest(const EntityHandle& entity) {
        EXPECT_EQ(at(entity).x, 0.0f);
        EXPECT_EQ(at(entity).y, 0.0f);
        EXPECT_FLOAT_EQ(at(entity).z, -10.0f);
    }
    CameraShakeHandle shake(const EntityHandle& entity) { return HandleOf<CameraShakeHandle>(entity); }
};

// Seeded, the jitter stays inside the magnitude every frame of the shake and ends at exactly
// (0, 0, z); a last frame longer than the time left still jitters once.
TEST_F(CameraShakeSystemTest, AShakeJittersXAndYWithinTheMagnitudeThenRestsAtZero) {
    Talvek::Random::Shared().Seed(7);
    const EntityHandle camera = MakeCamera(-10);
    shake(camera).Shake(0.05f, 0.1f);
    bool moved = false;
    for (int frame = 0; frame < 3; ++frame) {
        Frame(0.04f);
        const Vector3 p = at(camera);
        EXPECT_FLOAT_EQ(p.z, -10.0f);
        if (frame < 2) {
            EXPECT_LE(std::abs(p.x), 0.05f);
            EXPECT_LE(std::abs(p.y), 0.05f);
            moved = moved || p.x != 0.0f || p.y != 0.0f;
        }
    }
    EXPECT_TRUE(moved);
    expectRest(camera);
    EXPECT_EQ(shake(camera).Remaining(), 0.0f);
}

TEST_F(CameraShakeSystemTest, ASecondShakeReplacesTheFirstAndNoTimeMovesNothing) {
    const EntityHandle camera = MakeCamera(-10);
    shake(camera).Shake(0.05f, 1.0f);
    Frame(0.1f);
    shake(camera).Shake(2.0f, 0.25f);
    EXPECT_FLOAT_EQ(shake(camera).Magnitude(), 2.0f);
    EXPECT_FLOAT_EQ(shake(camera).Remaining(), 0.25f);
    Frame(0.3f);
    expectRest(camera);

    shake(camera).Shake(1.0f, 0.0f);
    Frame(0.1f);
    expectRest(camera);
}

// Only a live entity with a CameraShake, with exactly (id, magnitude, duration).
TEST_F(CameraShakeSystemTest, TheNativeShakesOnlyWithItsThreeArgumentsOnAShakeableEntity) {
    const EntityHandle camera = MakeCamera(-10);
    const EntityHandle plain = Make("Plain", {TransformAt({0, 0, 0})});
    Testing::NativeMachine vm(&world_);
    const auto call = [&](SQInteger id, int count) {
        vm.Call(&CameraShakeSystem::ShakeNative, [&](HSQUIRRELVM v) {
            sq_pushinteger(v, id);
            if (count > 1) sq_pushfloat(v, 0.5f);
            if (count > 2) sq_pushfloat(v, 2.0f);
        });
    };
    call(camera.Handle(), 2);
    call(plain.Handle(), 3);
    call(999, 3);
    EXPECT_EQ(shake(camera).Remaining(), 0.0f);
    call(camera.Handle(), 3);
    EXPECT_FLOAT_EQ(shake(camera).Magnitude(), 0.5f);
    EXPECT_FLOAT_EQ(shake(camera).Remaining(), 2.0f);
}

// A shaken entity without a Transform is passed over.
TEST_F(CameraShakeSystemTest, AShakeWithoutTransformIsSkipped) {
    const EntityHandle bare = Make("Bare", {ComponentRecord(CameraShakeSystem::Id)});
    shake(bare).Shake(1.0f, 1.0f);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(shake(bare).Remaining(), 1.0f);
}

}  // namespace
}  // namespace Quillmoor::Test
