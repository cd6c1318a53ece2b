#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/world/EntitySystem.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/gestures/GestureManager.h"
#include "game/player/GestureTutorSystem.h"
#include "script/squirrel.h"

namespace Quillmoor {
namespace {

class GestureTutorSystemTest : public ::testing::Test {
protected:
    void SetUp() override { v_ = sq_open(64); }
    void TearDown() override {
        sq_close(v_);
        GestureManager::Instance().tutorShape = 0;
    }

    // Calls the native with the root table and the given arguments on the stack.
    SQInteger call(SQFUNCTION native, const std::vector<float>& arguments, bool lastIsText = false) {
        sq_settop(v_, 0);
        sq_pushroottable(v_);
        for (size_t i = 0; i < arguments.size(); ++i) {
            if (lastIsText && i + 1 == arguments.size()) {
                sq_pushstring(v_, "x", -1);
            } else {
                sq_pushfloat(v_, arguments[i]);
            }
        }
        return native(v_);
    }

    HSQUIRRELVM v_ = nullptr;
};

TEST_F(GestureTutorSystemTest, TheSystemAndItsNativesAreRegistered) {
    const auto& creators = *Talvek::EntitySystem::VirtualConstructors();
    ASSERT_GT(creators.size(), GestureTutorSystem::Id);
    ASSERT_NE(creators[GestureTutorSystem::Id], nullptr);
    Talvek::EntitySystem* system = creators[GestureTutorSystem::Id]();
    EXPECT_EQ(system->SystemId(), 105u);
    delete system;
    std::vector<std::string> names;
    for (const ScriptNativeRegistry::Entry& entry : ScriptNativeRegistry::Entries()) {
        names.push_back(entry.name);
    }
    for (const char* name : {"ShowLine", "ShowLightning", "ShowTriangle"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
}

TEST_F(GestureTutorSystemTest, EachNativeStartsItsShapeOnlyWithItsOwnArgumentCount) {
    GestureManager& manager = GestureManager::Instance();
    EXPECT_EQ(call(&GestureTutorSystem::ShowLine, {0.1f, 0.2f, 0.3f}), 0);
    EXPECT_EQ(manager.tutorShape, 0);
    EXPECT_EQ(call(&GestureTutorSystem::ShowLine, {-0.5f, -0.25f, 0.5f, 0.25f}), 1);
    EXPECT_EQ(manager.tutorShape, 1);
    EXPECT_FLOAT_EQ(manager.TutorPoints(1)[1].x, 0.5f);
    EXPECT_EQ(sq_gettop(v_), 5);   // the result is reported without a pushed value
    // A triangle called while the line plays replaces it at once; a text reads as 0.
    const std::vector<float> triangle = {0, 0.6f, -0.4f, -0.5f, 0.4f, -0.5f, 0.1f, 0};
    EXPECT_EQ(call(&GestureTutorSystem::ShowTriangle, triangle, true), 1);
    EXPECT_EQ(manager.tutorShape, 3);
    EXPECT_FLOAT_EQ(manager.TutorPoints(3)[3].x, 0.1f);
    EXPECT_FLOAT_EQ(manager.TutorPoints(3)[3].y, 0.0f);
    EXPECT_EQ(call(&GestureTutorSystem::ShowLightning, {0, 0, 1, 1}), 0);
    EXPECT_EQ(manager.tutorShape, 3);
    EXPECT_EQ(call(&GestureTutorSystem::ShowLightning, {0, 0.7f, -0.3f, 0, 0.3f, 0, 0, -0.7f}), 1);
    EXPECT_EQ(manager.tutorShape, 2);
    EXPECT_FLOAT_EQ(manager.TutorPoints(2)[3].y, -0.7f);
}

}  // namespace
}  // namespace Quillmoor
