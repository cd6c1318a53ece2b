#include <gtest/gtest.h>

#include <cstring>

#include "engine/graphics/ui/UIResizeSystem.h"
#include "engine/world/TransformSystem.h"
#include "tests/engine/graphics/ui/UIWorldFixture.h"

namespace Talvek {
namespace {

void expectVector(const Vector3& actual, const Vector3& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

class UIResizeSystemTest : public Test::UIWorldFixture {
protected:
    UIResizeHandle element(const char* name) {
        EntityHandle entity = Make(name, {TransformSystem::Id, UIResizeSystem::Id});
        return Get<UIResizeSystem, UIResizeHandle>(entity);
    }
};

TEST(UIResizeTableTest, AttributesMakeA32ByteRecordWithUnitSizeByDefault) {
    const AttributeTable& table = EntitySystem::GetAttributeTable(UIResizeSystem::Id);
    ASSERT_EQ(table.Count(), 4u);
    EXPECT_EQ(table.Size(), 32u);
    EXPECT_EQ(table.Find("Size")->offset, 24u);
    const std::vector<char> record = ::Talvek::Test::DefaultRecord(UIResizeSystem::Id);
    Vector2 size;
    std::memcpy(&size, record.data() + 24, sizeof(size));
    EXPECT_FLOAT_EQ(size.x, 1);
    EXPECT_FLOAT_EQ(size.y, 1);
}

TEST_F(UIResizeSystemTest, PlacesAndSizesElementsAgainstA1280By720Screen) {
    struct Case {
        const char* name;
        bool useScreenRatio;
        Vector2 pivot;
        Vector3 scale, position;
    };
    const Case cases[] = {
        {"fractions of the height", false, {0, 0}, {360, 180, 1}, {320, -180, 3}},
        {"x as a fraction of the width", true, {0, 0}, {640, 180, 1}, {320, -180, 3}},
        {"pivot moves by half the width", false, {0.5f, 0}, {360, 180, 1}, {140, -180, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIResizeHandle ui = element(c.name);
        ui.UseScreenRatio(c.useScreenRatio);
        ui.Size(Vector2(0.5f, 0.25f));
        ui.Pivot(c.pivot);
        ui.Position(Vector3(0.5f, -0.5f, 3));
        world_.Update(0);
        expectVector(ui.Transform().Scale(), c.scale);
        expectVector(ui.Transform().Position(), c.position);
    }
}

TEST_F(UIResizeSystemTest, LaysOutAgainOnlyWhenTheScreenChangesOrAnEditIsDue) {
    UIResizeHandle ui = element("Panel");
    ui.Size(Vector2(0.5f, 0.25f));
    world_.Update(0);
    TransformHandle transform = ui.Transform();
    expectVector(transform.Scale(), Vector3(360, 180, 1));

    // Game code moves the element; an unchanged screen leaves it there.
    transform.Position(Vector3(7, 8, 9));
    ui.UseScreenRatio(true);   // not an edit that lays out
    world_.Update(0);
    expectVector(transform.Position(), Vector3(7, 8, 9));
    expectVector(transform.Scale(), Vector3(360, 180, 1));

    Screen(1920, 1080);
    world_.Update(0);
    expectVector(transform.Scale(), Vector3(960, 270, 1));
    expectVector(transform.Position(), Vector3(0, 0, 0));

    transform.Scale(Vector3(1, 1, 1));
    ui.Pivot(Vector2(-0.5f, -0.5f));   // an edit lays every element out at the next update
    world_.Update(0);
    expectVector(transform.Position(), Vector3(480, 135, 0));
    // Phase 3 runs after the transforms' phase 1: the world matrix follows next frame.
    world_.Update(0);
    EXPECT_FLOAT_EQ(transform.World()[0][0], 960);
    EXPECT_FLOAT_EQ(transform.World()[0][3], 480);
}

TEST_F(UIResizeSystemTest, AnElementWithoutATransformIsSkipped) {
    EntityHandle bare = Make("Bare", {UIResizeSystem::Id});
    UIResizeHandle placed = element("Placed");
    UIResizeHandle ui = Get<UIResizeSystem, UIResizeHandle>(bare);
    EXPECT_FALSE(ui.Transform().Exists());
    world_.Update(0);
    expectVector(placed.Transform().Scale(), Vector3(720, 720, 1));
}

}  // namespace
}  // namespace Talvek
