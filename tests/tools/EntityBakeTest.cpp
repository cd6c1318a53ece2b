#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/ConceptBuilder.h"
#include "engine/world/ConceptData.h"
#include "engine/world/GameFactory.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/framework/GameComponentTypes.h"
#include "tests/support/TestPaths.h"
#include "tests/support/ToolRun.h"

namespace Talvek {
namespace {

namespace fs = std::filesystem;

class BakedEntityDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames, Quillmoor::ComponentTypeNameTable);
        DataLocation::Deinit();
        ASSERT_TRUE(DataLocation::Init());
        ASSERT_TRUE(DataLocation::AddLocation(Talvek::Test::DataDir()));
    }
    void TearDown() override { DataLocation::Deinit(); }
};

TEST_F(BakedEntityDataTest, EveryBakedConceptLoadsWithItsValues) {
    ConceptBuilder builder;
    ASSERT_TRUE(builder.Init(DataLocation("Data/edb.yml")));
    for (const char* type : {"Marker", "Pivot", "Beacon"}) {
        EXPECT_NE(builder.Concept(type), nullptr) << type;
    }
    const ConceptData* beacon = builder.Concept("Beacon");
    ASSERT_NE(beacon, nullptr);
    ASSERT_EQ(beacon->childCount, 1u);
    EXPECT_STREQ(beacon->Child(0).name, "BeaconTop");
    Vector3 top;
    std::memcpy(&top, beacon->Child(0).Component(0).Data(), sizeof(top));
    EXPECT_EQ(top.y, 1.0f);
    builder.Deinit();
}

// A baked world of engine components loads whole and its transforms compose through the
// hierarchy.
TEST_F(BakedEntityDataTest, TheStandsWorldLoadsAndItsTransformsCompose) {
    GameFactory factory;
    World* world = nullptr;
    factory.CreateWorld(world);
    ASSERT_TRUE(world->InitFile(DataLocation("Data/Worlds/Stands.wld.bin")));
    EntityHandle pivot;
    EntityHandle top;
    world->EntityByName(pivot, "SplashPivot");
    world->EntityByName(top, "BeaconTop");
    ASSERT_TRUE(pivot.Exists());
    ASSERT_TRUE(top.Exists());
    EXPECT_EQ(pivot.Child(0).Name(), "Arm");
    EXPECT_EQ(top.Parent().Name(), "SplashBeacon");
    world->Update(0.016f);
    auto* transforms = static_cast<TransformSystem*>(world->SystemByType(ComponentTypeId::Transform));
    const Vector3 placed = TransformHandle(transforms, top.ComponentHandle(ComponentTypeId::Transform)).WorldPosition();
    EXPECT_FLOAT_EQ(placed.y, 2.5f);
    world->Deinit();
    factory.DestroyWorld(world);
}

TEST(EntityBakeTest, SourceErrorsNameTheFileEntityComponentAndKeyAndWriteNothing) {
    const fs::path folder = fs::temp_directory_path() / ("talvek-bake-" + std::to_string(getpid()));
    fs::create_directories(folder / "src");
    std::ofstream(folder / "src/edb.yml") << "Index:\n  Entities:\n    - Type: Crate\n      File: Crate\n";
    std::ofstream(folder / "src/Crate.yml") << "Concept:\n  Name: Crate\n  Components:\n"
                                               "    - Type: Transform\n      Positon: {X: 1}\n"
                                               "      Scale: 2\n"
                                               "    - Type: Wobble\n"
                                               "  Children:\n    - Type: Barrel\n      Name: Lid\n";
    std::string errors;
    EXPECT_EQ(Talvek::Test::RunTool("entitybake", {"concepts", (folder / "src").string(), (folder / "out").string()}, errors), 1);
    const char* expected[] = {
        "Crate.yml: entity \"Crate\", component \"Transform\": key \"Positon\" is not an attribute",
        "Crate.yml: entity \"Crate\", component \"Transform\": key \"Scale\" must be an object",
        "Crate.yml: entity \"Crate\", component \"Wobble\": key \"Type\" is not an entity system",
        "Crate.yml: entity \"Crate/Lid\": key \"Type\" names concept type \"Barrel\"",
    };
    for (const char* line : expected) {
        EXPECT_NE(errors.find(line), std::string::npos) << line << "\n" << errors;
    }
    EXPECT_FALSE(fs::exists(folder / "out/Data/edb.yml"));
    fs::remove_all(folder);
}


// {Entity: Name} stands only for an unsigned attribute of a world's entity, and only for a
// name the world holds; anything else fails the bake, naming the entity, component and key.
TEST(EntityBakeTest, EntityReferencesNeedAWorldAnUnsignedAttributeAndAKnownName) {
    const fs::path folder = fs::temp_directory_path() / ("talvek-refs-" + std::to_string(getpid()));
    fs::create_directories(folder / "src/Worlds");
    std::ofstream(folder / "src/edb.yml") << "Index:\n  Entities:\n    - Type: Crate\n      File: Crate\n";
    std::ofstream(folder / "src/Crate.yml") << "Concept:\n  Name: Crate\n  Components:\n    - Type: Camera\n"
                                               "      Priority: {Entity: Lid}\n";
    std::string errors;
    EXPECT_EQ(Talvek::Test::RunTool("entitybake", {"concepts", (folder / "src").string(), (folder / "out").string()}, errors), 1);
    EXPECT_NE(errors.find("Crate.yml: entity \"Crate\", component \"Camera\": key \"Priority\" names an entity, "
                          "which only a world source can"),
              std::string::npos)
        << errors;

    const auto bakeYard = [&] {
        return Talvek::Test::RunTool("entitybake", {"world", (folder / "src").string(), "Worlds/Yard.yml",
                                                    (folder / "out/Yard.wld.bin").string()},
                                     errors);
    };
    std::ofstream(folder / "src/Worlds/Yard.yml")
        << "World:\n  Name: Yard\n  Children:\n"
           "    - Name: Post\n      Components:\n        - Type: Camera\n          Priority: {Entity: Gate}\n"
           "    - Name: Lamp\n      Components:\n        - Type: Transform\n          Position: {Entity: Post}\n"
           "    - Name: Fence\n      Components:\n        - Type: Camera\n          ClearDepth: {Entity: Post}\n";
    EXPECT_EQ(bakeYard(), 1);
    EXPECT_NE(errors.find("entity \"Yard/Fence\", component \"Camera\": key \"ClearDepth\" names an entity but does not "
                          "hold an unsigned id"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("entity \"Yard/Lamp\", component \"Transform\": key \"Position\" names an entity but does "
                          "not hold an unsigned id"),
              std::string::npos)
        << errors;
    EXPECT_FALSE(fs::exists(folder / "out/Yard.wld.bin"));

    // Every key right, one name unknown.
    std::ofstream(folder / "src/Worlds/Yard.yml")
        << "World:\n  Name: Yard\n  Children:\n"
           "    - Name: Post\n      Components:\n        - Type: Camera\n          Priority: {Entity: Gate}\n";
    EXPECT_EQ(bakeYard(), 1);
    EXPECT_NE(errors.find("Worlds/Yard.yml: entity \"Yard/Post\", component \"Camera\": key \"Priority\" names entity "
                          "\"Gate\", which the world does not hold"),
              std::string::npos)
        << errors;
    EXPECT_FALSE(fs::exists(folder / "out/Yard.wld.bin"));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace Talvek
