#include <gtest/gtest.h>

#include <string>

#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "tests/engine/graphics/render/RenderFixture.h"

namespace Talvek {
namespace {

TEST(GameFactoryTest, NameTablesJoinTheEngineAndGameIdsInTheirFixedOrder) {
    GameFactory factory;
    GameFactory::RegisterUserSystems(0, nullptr, HashTable<std::string, unsigned>(1));
    World* world = nullptr;
    factory.CreateWorld(world);
    EXPECT_EQ(world->SystemCount(), 18u);
    EXPECT_EQ(&world->Factory(), &factory);
    factory.DestroyWorld(world);
    EXPECT_EQ(world, nullptr);

    // A library's own three, ids 18 on.
    const std::string userNames[] = {"First", "Second", "Third"};
    HashTable<std::string, unsigned> userIds(COMPONENT_TYPE_NAME_BUCKETS);
    userIds.Insert("First", 18);
    userIds.Insert("Second", 19);
    userIds.Insert("Third", 20);
    GameFactory::RegisterUserSystems(3, userNames, userIds);
    EXPECT_EQ(GameFactory::SystemCount(), 21u);
    const std::pair<const char*, unsigned> ids[] = {
        {"Transform", 0}, {"VideoClip", 17}, {"First", 18}, {"Third", 20},
        {"transform", 0xFFFFFFFFu}, {"", 0xFFFFFFFFu},
    };
    for (const auto& [name, id] : ids) {
        EXPECT_EQ(GameFactory::SystemId(name), id) << name;
        EXPECT_EQ(GameFactory::HasSystemId(name), id != 0xFFFFFFFFu) << name;
    }
    EXPECT_EQ(GameFactory::SystemName(20), "Third");
    EXPECT_EQ(GameFactory::SystemName(21), "");
    EXPECT_EQ(ComponentTypeId::UIResize, 15u);

    factory.CreateWorld(world);
    EXPECT_EQ(world->SystemCount(), 21u);
    EXPECT_EQ(world->PhaseCount(), 7u);
    factory.DestroyWorld(world);
}

TEST(GameFactoryTest, ARegistrationGrowsTheCreateTableAndFillsOnlyItsEntry) {
    EntitySystem::RegisterCreateFunction(300, [] { return static_cast<EntitySystem*>(nullptr); });
    const auto& table = *EntitySystem::VirtualConstructors();
    ASSERT_EQ(table.size(), 301u);
    EXPECT_NE(table[300], nullptr);
    EXPECT_EQ(table[299], nullptr);
    EXPECT_EQ(EntitySystem::Create(299), nullptr);
    EXPECT_EQ(EntitySystem::Create(5000), nullptr);
    // The engine's own systems registered while the library loaded.
    EXPECT_NE(table[ComponentTypeId::Transform], nullptr);
}

using GameFactoryCacheTest = Test::RenderFixture;

TEST_F(GameFactoryCacheTest, TextureAndShaderCachesAreTheOnesTheMaterialCacheLoadsWith) {
    GameFactory factory;
    EXPECT_EQ(factory.TextureCache(), nullptr);
    EXPECT_EQ(factory.ShaderCache(), nullptr);
    factory.RegisterGraphicsSystems(&graphics_, nullptr, materials_.get(), models_.get());
    EXPECT_EQ(factory.TextureCache(), textures_.get());
    EXPECT_EQ(factory.ShaderCache(), shaders_.get());
}

}  // namespace
}  // namespace Talvek
