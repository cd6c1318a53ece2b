// A world of the game's systems built in code for the physics entity-system tests: entities
// from component records (every attribute at its default unless a test sets it by name), a
// frame as the game state runs it (world update, physics step, commit, flush), and world,
// physics world, tile map and tile walls emptied after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/math/AABB.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/GameFactory.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/framework/GameComponentTypes.h"
#include "game/physics/PhysicsWorld.h"
#include "tests/engine/world/ConceptFixture.h"
#include "tests/game/physics/ComponentRecord.h"
#include "tests/game/physics/PhysicsFixture.h"

namespace Quillmoor::Testing {

// Vectors compared component by component within 1e-4.
#define EXPECT_VEC3(actual, expected)                                   \
    do {                                                                \
        const ::Talvek::Vector3 a_ = (actual), e_ = (expected);         \
        EXPECT_NEAR(a_.x, e_.x, 1e-4f) << "x of " #actual;              \
        EXPECT_NEAR(a_.y, e_.y, 1e-4f) << "y of " #actual;              \
        EXPECT_NEAR(a_.z, e_.z, 1e-4f) << "z of " #actual;              \
    } while (false)

class EntityFixture : public PhysicsFixture {
protected:
    static constexpr unsigned TYPE_COUNT = 256;

    void SetUp() override {
        Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                                 Quillmoor::ComponentTypeNameTable);
    }
    void TearDown() override {
        world_->Deinit();
        PhysicsFixture::TearDown();
    }

    static Record transformAt(const Talvek::Vector3& position, const Talvek::Vector3& rotation = {0, 0, 0}) {
        return Record(Talvek::ComponentTypeId::Transform).Set("Position", position).Set("Rotation", rotation);
    }

    // Creates an entity (awake and init passes run at once) under parent, or as a root.
    Talvek::EntityHandle make(const std::string& name, const std::vector<Record>& components,
                              unsigned parent = Talvek::EntityHandle::None) {
        blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(ConceptOf(name, components)));
        Talvek::EntityHandle out;
        world_->CreateEntityImmediate(out, blocks_.back()->Root(), parent);
        return out;
    }

    // An empty world again, and an empty physics world.
    void resetWorld() {
        world_->Deinit();
        PhysicsWorld::Instance().Clear();
        world_ = std::make_unique<Talvek::World>(Talvek::GameFactory::WORLD_PHASES, TYPE_COUNT);
    }

    // One frame as the game state runs it.
    void frame(float dt = 1.0f / 60.0f) {
        world_->Update(dt);
        PhysicsWorld& physics = PhysicsWorld::Instance();
        physics.Step(dt);
        physics.commitPending_();
        physics.flushRemovals_();
    }

    // The handle of an entity's component (empty when it has none).
    template <class Handle>
    static Handle handleOf(const Talvek::EntityHandle& entity) {
        Handle handle = entity.Get<Handle>();
        return handle;
    }

    std::unique_ptr<Talvek::World> world_ = std::make_unique<Talvek::World>(Talvek::GameFactory::WORLD_PHASES, TYPE_COUNT);
    std::vector<std::unique_ptr<Talvek::Test::ConceptBlock>> blocks_;
};

}  // namespace Quillmoor::Testing
