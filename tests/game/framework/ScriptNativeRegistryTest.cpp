#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/ScriptNativeRegistry.h"

namespace Quillmoor {
namespace {

SQInteger first(HSQUIRRELVM) { return 0; }
SQInteger second(HSQUIRRELVM) { return 1; }

// As a file that owns natives registers them: in declaration order, from static markers.
const bool firstRegistered = ScriptNativeRegistry::Register("RegistryTestFirst", &first);
const bool secondRegistered = ScriptNativeRegistry::Register("RegistryTestSecond", &second);
const bool againRegistered = ScriptNativeRegistry::Register("RegistryTestFirst", &second);

TEST(ScriptNativeRegistryTest, EntriesKeepTheirOrderAndANameTakenTwiceStaysTwice) {
    ASSERT_TRUE(firstRegistered && secondRegistered && againRegistered);
    std::vector<std::pair<std::string, ScriptNativeRegistry::Function>> ours;
    for (const ScriptNativeRegistry::Entry& entry : ScriptNativeRegistry::Entries()) {
        if (entry.name.rfind("RegistryTest", 0) == 0) {
            ours.emplace_back(entry.name, entry.function);
        }
    }
    const std::vector<std::pair<std::string, ScriptNativeRegistry::Function>> expected = {
        {"RegistryTestFirst", &first}, {"RegistryTestSecond", &second}, {"RegistryTestFirst", &second}};
    EXPECT_EQ(ours, expected);
}

}  // namespace
}  // namespace Quillmoor
