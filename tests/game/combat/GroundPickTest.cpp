#include "game/combat/GroundPick.h"

#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/graphics/render/CameraSystem.h"
#include "tests/game/combat/CombatFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Matrix;
using Talvek::Vector2;
using Talvek::Vector3;

// A main camera placed by its world matrix (columns right, up, forward, position), with a
// square 90-degree view from 1 to 100.
class GroundPickTest : public CombatFixture {
protected:
    void place(const Vector3& right, const Vector3& up, const Vector3& forward, const Vector3& at) {
        const Matrix world(right.x, up.x, forward.x, at.x,   //
                           right.y, up.y, forward.y, at.y,   //
                           right.z, up.z, forward.z, at.z,   //
                           0, 0, 0, 1);
        auto entity = make("Camera", {transformAt(at), Record(Talvek::CameraSystem::Id).Set("IsMainCamera", uint32_t(1))});
        Talvek::CameraHandle camera = Talvek::CameraSystem::MainCamera();
        ASSERT_TRUE(camera.Exists());
        camera.View(world.Inversed());
        camera.Projection(Matrix::PerspectiveFOV(Talvek::Degree(90.0f), 1.0f, 1.0f, 100.0f));
        (void)entity;
    }
    static Vector3 pick(const Vector2& screen, float height) {
        Vector3 out(-7, -7, -7);
        PickGroundPoint(out, screen, height);
        return out;
    }
};

TEST_F(GroundPickTest, StraightDown) {
    place({1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {3, 10, 5});
    EXPECT_VEC3(pick({0, 0}, 0), Vector3(3, 0, 5));
    EXPECT_VEC3(pick({0.5f, 0}, 0), Vector3(8, 0, 5));
    EXPECT_VEC3(pick({0, 0.5f}, 2), Vector3(3, 2, 9));
    EXPECT_VEC3(UnprojectScreenPoint({0, 0}, 0.0f), Vector3(3, 9, 5));    // the near plane
    EXPECT_NEAR(UnprojectScreenPoint({0, 0}, 1.0f).y, -90.0f, 1e-2f);       // the far plane
}

TEST_F(GroundPickTest, TiltedAndParallel) {
    const float s = std::sqrt(0.5f);
    place({1, 0, 0}, {0, s, s}, {0, -s, s}, {0, 10, 0});
    EXPECT_VEC3(pick({0, 0}, 0), Vector3(0, 0, 10));
    resetWorld();
    place({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 10, 0});
    EXPECT_VEC3(pick({0, 0}, 0), Vector3(-7, -7, -7));   // parallel: left as it was
}

}  // namespace
}  // namespace Quillmoor::Testing
