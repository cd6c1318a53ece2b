#include "engine/graphics/render/SimpleCullStrategy.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/math/AABB.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/world/TransformSystem.h"
#include "tests/engine/graphics/render/RenderFixture.h"

namespace Talvek {
namespace {

using Test::ComponentRecord;

class SimpleCullStrategyTest : public Test::RenderWorldFixture {
protected:
    void SetUp() override {
        RenderWorldFixture::SetUp();
        world_.cullStrategy_ = new SimpleCullStrategy(&world_);
    }
    // An entity with a local box, placed by a transform unless withTransform is false.
    unsigned entity(const AABB& box, const Vector3& position, bool withTransform = true) {
        std::vector<ComponentRecord> components;
        if (withTransform) {
            components.push_back(ComponentRecord(TransformSystem::Id).Set("Position", position));
        }
        EntityHandle made = Make("Thing", components);
        made.BoundingBox(box);
        return made.Handle();
    }
    void mainCamera() {
        Make("Camera", {ComponentRecord(TransformSystem::Id), ComponentRecord(CameraSystem::Id).Set("IsMainCamera", true)});
    }
};

TEST_F(SimpleCullStrategyTest, WithoutAMainCameraNothingIsVisible) {
    entity(AABB(), {0, 0, 5}, false);
    world_.Update(0.016f);
    EXPECT_TRUE(world_.VisibleEntities().empty());
}

TEST_F(SimpleCullStrategyTest, BoxesMeetingTheFrustumStayVisibleInIdOrder) {
    mainCamera();
    const AABB unit(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    struct Case {
        const char* what;
        AABB box;
        Vector3 position;
        bool withTransform;
        bool visible;
    };
    const Case cases[] = {
        {"ahead", unit, {0, 0, 10}, true, true},
        {"behind the camera", unit, {0, 0, -10}, true, false},
        {"far to the left", unit, {-100, 0, 10}, true, false},
        {"past the far plane", unit, {0, 0, 20000}, true, false},
        {"large box around the camera", AABB(Vector3(-50, -50, -50), Vector3(50, 50, 50)), {0, 0, 0}, true, true},
        {"zero-size box ahead", AABB(), {0, 0, 3}, true, true},
        {"zero-size box behind", AABB(), {0, 0, -3}, true, false},
        {"no transform: stored box ahead", AABB(Vector3(-1, -1, 4), Vector3(1, 1, 6)), {}, false, true},
        {"no transform: stored box behind", AABB(Vector3(-1, -1, -6), Vector3(1, 1, -4)), {}, false, false},
    };
    std::vector<uint32_t> expected;
    for (const Case& c : cases) {
        const unsigned id = entity(c.box, c.position, c.withTransform);
        if (c.visible) {
            expected.push_back(id);
        }
    }
    // The camera's frustum arrives at the first handshake; the next update culls with it.
    Frame();
    world_.Update(0.016f);
    EXPECT_EQ(world_.VisibleEntities(), expected);
}

}  // namespace
}  // namespace Talvek
