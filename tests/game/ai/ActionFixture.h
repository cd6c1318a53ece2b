// A code-built world for the action-node tests: combatants from the combat fixture, action
// nodes made by type name and loaded from key texts as a tree file gives them (every other
// property at its default), a node run once a frame, a small walled tile map, and concepts
// baked into a scratch folder, with a frame handshake, for the nodes that create entities.
#pragma once

#include <array>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/data/FileSubNode.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/world/Attribute.h"
#include "engine/world/ConceptBuilder.h"
#include "game/ai/ActionNode.h"
#include "game/ai/BehaviorTree.h"
#include "game/ai/BehaviorTreeSystem.h"
#include "game/ai/NodeFactory.h"
#include "game/movement/PathfindGrid.h"
#include "game/framework/TileMap.h"
#include "tests/game/combat/CombatFixture.h"

namespace Quillmoor::Testing {

using Keys = std::vector<std::pair<std::string, std::string>>;

// A packed float-array attribute: the count, then the slots.
struct FloatList {
    uint32_t count;
    std::array<float, Talvek::ATTRIBUTE_ARRAY_SLOTS> values;
};

class ActionFixture : public CombatFixture {
protected:
    void TearDown() override {
        CombatFixture::TearDown();
        TileMap::Instance().Unload();
        PathfindGrid::Instance().Build();
        if (!dir_.empty()) {
            builder_.Deinit();
            Talvek::DataLocation::Deinit();
            std::filesystem::current_path(previous_);
            std::filesystem::remove_all(dir_);
        }
    }

    // The concepts, each an entity of its name with those components, made known to the world,
    // which gets a frame handshake to queue creations on (call once, before the entities).
    void shelve(const std::vector<std::pair<std::string, std::vector<Record>>>& concepts) {
        previous_ = std::filesystem::current_path();
        char pattern[] = "/tmp/quillmoor-concepts-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
        Talvek::DataLocation::Deinit();
        ASSERT_TRUE(Talvek::DataLocation::Init());
        factory_.RegisterThreadingSystems(&sync_, nullptr);
        world_->Factory(&factory_);
        ASSERT_TRUE(world_->InitThread());
        std::string index = "Index:\n  Entities:\n";
        for (const auto& [name, records] : concepts) {
            index += "    - Type: " + name + "\n      File: " + name + "\n";
            std::ofstream(name + ".bin", std::ios::binary) << ConceptOf(name, records).FileBytes();
        }
        std::ofstream("edb.yml", std::ios::binary) << index;
        ASSERT_TRUE(builder_.Init(Talvek::DataLocation("edb.yml")));
        world_->Builder(&builder_);
    }
    // Runs the handshake: queued entities exist after it.
    void seam() { sync_.Synchronize(); }
    // Every live entity of the name.
    std::vector<Talvek::EntityHandle> named(const std::string& name) {
        std::vector<Talvek::EntityHandle> found;
        for (unsigned id = 0; id < world_->EntityCount(); ++id) {
            Talvek::EntityHandle entity(world_.get(), id);
            if (world_->IsLive(id) && entity.Name() == name) {
                found.push_back(entity);
            }
        }
        return found;
    }

    // A node of that type in a tree of owner, loaded from the keys. Null (and a failure) for a
    // type the factory does not make.
    template <class X = ActionNodeBase>
    std::unique_ptr<X> action(const std::string& type, const Talvek::EntityHandle& owner, const Keys& keys = {}) {
        trees_.emplace_back();
        trees_.back().owner = owner;
        BehaviorTreeNode* made = NodeFactory::Instance().CreateInstance(type);
        EXPECT_NE(made, nullptr) << type;
        if (made == nullptr) {
            return nullptr;
        }
        made->SetOwner(&trees_.back());
        Talvek::FileObjectSubNode object;
        for (const auto& [key, text] : keys) {
            object.AddData(key, text);
        }
        made->Load(object);
        return std::unique_ptr<X>(static_cast<X*>(made));
    }

    // The node's results over frames of dt, a world frame before each run (ticks advance).
    std::vector<int> runFrames(BehaviorTreeNode& node, unsigned frames, float dt) {
        std::vector<int> results;
        for (unsigned n = 0; n < frames; ++n) {
            frame(dt);
            results.push_back(node.Execute(dt));
        }
        return results;
    }

    // An 8 x 8 map of one sub-cell per tile, all walkable and walled round, with a wall along
    // x = 4 from z = 1 to the far edge (a gap at row 0), a pit tile at (1, 1) and at (0, 3).
    void walledMap() {
        TileMap& map = TileMap::Instance();
        ASSERT_TRUE(map.Create(8, 8, 1));
        for (uint32_t z = 0; z < 8; ++z) {
            for (uint32_t x = 0; x < 8; ++x) {
                map.SetCellFlag(x, z, 7, true);
            }
        }
        for (uint32_t i = 0; i < 8; ++i) {
            map.SetCellFlag(0, i, 2, true);
            map.SetCellFlag(7, i, 0, true);
            map.SetCellFlag(i, 0, 3, true);
            map.SetCellFlag(i, 7, 1, true);
        }
        for (uint32_t z = 1; z < 8; ++z) {
            map.SetCellFlag(3, z, 0, true);
            map.SetCellFlag(4, z, 2, true);
        }
        map.SetCellFlag(1, 1, 6, true);
        map.SetCellFlag(0, 3, 6, true);
        map.ComputeClearance();
        PhysicsWorld::Instance().Build();
        PathfindGrid::Instance().Build();
    }

    std::deque<BehaviorTree> trees_;

private:
    std::filesystem::path previous_;
    std::filesystem::path dir_;
    Talvek::SyncPoint sync_;
    Talvek::GameFactory factory_;
    Talvek::ConceptBuilder builder_;
};

}  // namespace Quillmoor::Testing
