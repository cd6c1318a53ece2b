#include "game/enemies/CustomStateSystem.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor::Testing {
namespace {

class CustomStateSystemTest : public EntityFixture {
protected:
    CustomStateHandle states(const std::vector<std::string>& names) {
        return handleOf<CustomStateHandle>(make("Owner", {Record(CustomStateSystem::Id).SetStrings("StateNames", names)}));
    }
};

TEST_F(CustomStateSystemTest, EachNameMapsToItsLastPositionExactly) {
    CustomStateHandle handle = states({"A", "B", "A"});
    EXPECT_EQ(handle.IndexOf("A"), 2);
    EXPECT_EQ(handle.IndexOf("B"), 1);
    EXPECT_EQ(handle.IndexOf("a"), CustomStateSystem::NoState);
    EXPECT_EQ(handle.Index(), 0);
    handle.Index(1);
    EXPECT_EQ(handle.Index(), 1);
}

TEST_F(CustomStateSystemTest, AnEmptyListHasNoStatesAndStartsAtZero) {
    CustomStateHandle handle = states({});
    EXPECT_EQ(handle.Index(), 0);
    EXPECT_EQ(handle.IndexOf(""), CustomStateSystem::NoState);
}

}  // namespace
}  // namespace Quillmoor::Testing
