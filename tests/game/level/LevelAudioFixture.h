// A world of the game's systems on the loopback audio device, for the level objects that
// play sounds: entities (with children) from component records, frames of 1/60 s that also
// render the frame's samples, and a script machine whose "worldPtr_" is the world.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/world/GameFactory.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "tests/engine/audio/AudioWorldFixture.h"
#include "tests/game/physics/EntityFixture.h"
#include "tests/game/physics/NativeMachine.h"

namespace Quillmoor::Testing {

class LevelAudioFixture : public Talvek::Test::AudioWorldFixture {
protected:
    using ComponentRecord = Talvek::Test::ComponentRecord;

    struct Node {
        std::string name;
        std::vector<ComponentRecord> components;
        std::vector<Node> children;
    };

    void SetUp() override {
        AudioWorldFixture::SetUp();
        Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                                 Quillmoor::ComponentTypeNameTable);
        freshWorld();
    }
    void TearDown() override {
        vm_.reset();
        AudioWorldFixture::TearDown();
    }

    // An empty world of the game's type count (every sound stopped) and a machine for it.
    void freshWorld() {
        NewWorld();
        world_->Deinit();
        world_ = std::make_unique<Talvek::World>(Talvek::GameFactory::WORLD_PHASES, 256);
        vm_ = std::make_unique<NativeMachine>(world_.get());
    }

    static ComponentRecord placedAt(const Talvek::Vector3& p) {
        return ComponentRecord(Talvek::ComponentTypeId::Transform).Set("Position", p);
    }
    static ComponentRecord emitter(const std::vector<Talvek::FixedString>& names, const std::vector<Talvek::FixedString>& paths) {
        ComponentRecord r(Talvek::ComponentTypeId::SoundEmitter);
        r.SetArray("Name", names).SetArray("FilePath", paths);
        return r;
    }

    // Builds the tree at once (awake and init passes run after every entity of it exists).
    Talvek::EntityHandle MakeTree(const Node& root) {
        blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(desc_(root)));
        Talvek::EntityHandle out;
        world_->CreateEntityImmediate(out, blocks_.back()->Root(), Talvek::EntityHandle::None);
        return out;
    }

    static Talvek::Vector3 positionOf(const Talvek::EntityHandle& entity) {
        Talvek::TransformHandle t = entity.Get<Talvek::TransformHandle>();
        return t.Position();
    }

    std::unique_ptr<NativeMachine> vm_;

private:
    static Talvek::Test::ConceptDesc desc_(const Node& node) {
        Talvek::Test::ConceptDesc desc{node.name, "Test", {}, {}};
        for (const ComponentRecord& record : node.components) {
            desc.components.push_back({record.Type(), record.Bytes()});
        }
        for (const Node& child : node.children) {
            desc.children.push_back(desc_(child));
        }
        return desc;
    }
};

}  // namespace Quillmoor::Testing
