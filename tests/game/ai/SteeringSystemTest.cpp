#include "game/ai/SteeringSystem.h"

#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor::Testing {
namespace {

class SteeringSystemTest : public EntityFixture {};

TEST_F(SteeringSystemTest, TurnToFacesThePointInTheDefaultTurnTime) {
    auto entity = make("Walker", {transformAt({0, 0, 0}), Record(SteeringSystem::Id)});
    SteeringHandle steering = handleOf<SteeringHandle>(entity);
    SteeringSystem::TurnTo(Talvek::Vector3(5, 0, 0), steering);   // +x: a quarter turn
    EXPECT_NEAR(steering.TargetYaw(), Talvek::Math::PI / 2, 1e-6f);
    EXPECT_FLOAT_EQ(steering.TurnTime(), 0.2f);
    world_->Update(0.1f);
    const float halfway = handleOf<Talvek::TransformHandle>(entity).Rotation().y;
    EXPECT_GT(halfway, 0.0f);
    EXPECT_LT(halfway, 90.0f);
    world_->Update(0.1f);
    EXPECT_NEAR(handleOf<Talvek::TransformHandle>(entity).Rotation().y, 90.0f, 1e-3f);
    steering.TurnRate(Talvek::Math::PI);   // already facing: no time left to turn
    EXPECT_NEAR(steering.TurnTime(), 0.0f, 1e-5f);
}

}  // namespace
}  // namespace Quillmoor::Testing
