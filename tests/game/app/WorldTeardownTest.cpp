// A level that holds a live component of every component type, bound to each other as the
// data binds them (a spawn bubble on its anim trees, attachments on their models, triggers on
// their targets), is taken down at once, after one frame, and by a level change. Before the
// world took every component down ahead of freeing any system, a bubble's unbinding read an
// anim-tree system already freed; under the sanitizers any such read fails the test.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/world/Attribute.h"
#include "engine/world/EntitySystem.h"
#include "tests/engine/world/ConceptFixture.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor::Test {
namespace {

constexpr unsigned TypeCount = Talvek::ENGINE_SYSTEM_COUNT + Quillmoor::GAME_SYSTEM_COUNT;

// The concept types of the baked concept index, in its order.
std::vector<std::string> conceptTypes() {
    std::ifstream index(std::string(Talvek::Test::DataDir()) + "/Data/edb.yml");
    std::vector<std::string> types;
    for (std::string line; std::getline(index, line);) {
        const std::size_t at = line.find("Type: ");
        if (at != std::string::npos) {
            types.push_back(line.substr(at + 6));
        }
    }
    return types;
}

bool holdsAComponent(Talvek::World& world, unsigned typeId) {
    Talvek::EntitySystem* system = world.SystemByType(typeId);
    return system != nullptr && system->ActiveComponentIterator().Valid();
}

class WorldTeardownTest : public LevelFixture {
protected:
    void SetUp() override {
        start(DEMO_LEVEL);
    }

    // At a handshake: one entity of every concept of the index, as the game spawns them, then
    // one entity holding a default component of each type the level still lacks.
    void fillWithEveryType() {
        Talvek::World& level = *world();
        for (const std::string& type : conceptTypes()) {
            Talvek::ConceptData* prototype = level.CreateConceptInstance(type);
            ASSERT_NE(prototype, nullptr) << type;
            Talvek::EntityHandle made;
            level.CreateEntityImmediate(made, prototype, Talvek::World::None);
        }
        Talvek::Test::ConceptDesc rest{"EveryOtherType", "EveryOtherType", {}, {}};
        for (unsigned typeId = 0; typeId < TypeCount; ++typeId) {
            if (!holdsAComponent(level, typeId)) {
                const unsigned size = Talvek::EntitySystem::GetAttributeTable(typeId).Size();
                rest.components.emplace_back(typeId, std::vector<char>(size, 0));
            }
        }
        rest_ = std::make_unique<Talvek::Test::ConceptBlock>(rest);
        Talvek::EntityHandle made;
        level.CreateEntityImmediate(made, rest_->Root(), Talvek::World::None);
        for (unsigned typeId = 0; typeId < TypeCount; ++typeId) {
            EXPECT_TRUE(holdsAComponent(level, typeId)) << "no live component of type " << typeId;
        }
    }

    std::unique_ptr<Talvek::Test::ConceptBlock> rest_;
};

TEST_F(WorldTeardownTest, EveryTypeLiveIsTakenDownAtOnceAfterOneFrameAndByALevelChange) {
    // At once: filled and unloaded in one handshake, as a state switch does, before any update.
    atSeam([&] {
        fillWithEveryType();
        state().OnDeinit();
        state().OnInit();
    });
    ASSERT_NE(world(), nullptr);

    // After one frame of updates, and then by the level change the game asks for.
    atSeam([&] { fillWithEveryType(); });
    frame();
    changeLevel(StateGame::Worlds[1]);
    settle();
    ASSERT_NE(world(), nullptr);
    EXPECT_EQ(state().worldPath_, StateGame::Worlds[1]);

    // And by the quit (the fixture's shut-down), a frame after the filling.
    atSeam([&] { fillWithEveryType(); });
    frame();
}

}  // namespace
}  // namespace Quillmoor::Test
