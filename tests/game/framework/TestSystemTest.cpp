#include <gtest/gtest.h>

#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "game/framework/GameComponentTypes.h"
#include "game/framework/TestSystem.h"
#include "tests/game/physics/ComponentRecord.h"

namespace Quillmoor {
namespace {

TEST(TestSystemTest, ANewComponentHoldsOneHundred) {
    Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                             Quillmoor::ComponentTypeNameTable);
    Talvek::World world(Talvek::GameFactory::WORLD_PHASES, 256);
    const Talvek::Test::ConceptBlock block = Testing::ConceptOf("Numbered", {Testing::Record(TestSystem::Id)});
    Talvek::EntityHandle numbered;
    world.CreateEntityImmediate(numbered, block.Root(), Talvek::EntityHandle::None);
    auto* system = static_cast<TestSystem*>(world.SystemByType(TestSystem::Id));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->Number(*numbered.ComponentHandle(TestSystem::Id)), 100);
    world.Deinit();
}

}  // namespace
}  // namespace Quillmoor
