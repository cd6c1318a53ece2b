#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/triggers/TriggerListSystem.h"
#include "tests/game/level/SignalRecorder.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Testing::Record;
using Testing::SignalRecorder;

constexpr unsigned TestType = ComponentTypeId::Test;

class TriggerListSystemTest : public Testing::EntityFixture {
protected:
    void SetUp() override {
        EntityFixture::SetUp();
        resetWorld();   // made after the recorder: "Test" components log their signals
    }
    EntityHandle sender(const std::vector<std::string>& names, const std::vector<std::string>& components) {
        return make("Sender", {Record(TestType), Record(TriggerListSystem::Id)
                                                     .SetStrings("Targets_Name", names)
                                                     .SetStrings("Targets_Component", components)});
    }
    SignalRecorder recorder_;
};

// Resolved at each firing, in order: "" is the list's own entity; an unknown entity, an
// unknown type name, a type whose system ignores the signal or that the entity lacks, and a
// name without a type name are skipped, and the rest are still signalled.
TEST_F(TriggerListSystemTest, SignalsEachResolvableTargetInOrderAndSkipsTheRest) {
    make("A", {Record(TestType)});
    make("B", {Record(TestType)});
    make("Bare", {transformAt({0, 0, 0})});
    const EntityHandle s = sender({"Missing", "B", "A", "", "Bare", "B", "A", "Late", "B"},
                                  {"Test", "Test", "Transform", "Test", "Test", "NoSuchType", "Test", "Test"});
    TriggerListHandle list = handleOf<TriggerListHandle>(s);
    list.Trigger();
    EXPECT_EQ(SignalRecorder::log(), (std::vector<std::string>{"B", "Sender", "A"}));

    // An entity made after the list was loaded is found; a second firing signals all again.
    make("Late", {Record(TestType)});
    SignalRecorder::log().clear();
    list.Trigger();
    list.Trigger();
    EXPECT_EQ(SignalRecorder::log(), (std::vector<std::string>{"B", "Sender", "A", "Late", "B", "Sender", "A", "Late"}));
}

// A type name rewritten after a firing is resolved afresh at the next one.
TEST_F(TriggerListSystemTest, ARewrittenTypeNameIsFollowed) {
    make("A", {Record(TestType)});
    const EntityHandle s = sender({"A"}, {"Transform"});
    TriggerListHandle list = handleOf<TriggerListHandle>(s);
    list.Trigger();
    EXPECT_TRUE(SignalRecorder::log().empty());

    const Talvek::Attribute* types = Talvek::EntitySystem::GetAttributeTable(TriggerListSystem::Id).Find("Targets_Component");
    ASSERT_NE(types, nullptr);
    std::vector<char> packed(types->size, '\0');
    const uint32_t one = 1;
    std::memcpy(packed.data(), &one, sizeof one);
    std::memcpy(packed.data() + sizeof one, "Test", 5);
    types->set(Talvek::AttributeParam{world_->SystemByType(TriggerListSystem::Id), s.ComponentHandle(TriggerListSystem::Id),
                                      packed.data()});
    list.Trigger();
    EXPECT_EQ(SignalRecorder::log(), (std::vector<std::string>{"A"}));
}

TEST_F(TriggerListSystemTest, AnEmptyListOrHandleSignalsNothing) {
    make("A", {Record(TestType)});
    handleOf<TriggerListHandle>(sender({}, {"Test"})).Trigger();
    TriggerListHandle().Trigger();
    EXPECT_TRUE(SignalRecorder::log().empty());
}

}  // namespace
}  // namespace Quillmoor
