// Code-built swamp arenas for the swamp queen's tests: the action fixture's world with its
// concepts and frame handshake, a player (transform, combatant, player component), a queen
// with her seven children and the named entities she looks for, and entities with children
// for the summons. Fixed 1/60 s frames; the random generator is seeded per test.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/SoundEmitterSystem.h"
#include "engine/app/Game.h"
#include "engine/foundation/math/Random.h"
#include "game/enemies/LeaperEggSystem.h"
#include "game/enemies/SwampQueenSystem.h"
#include "game/level/SoundAreaEmitterSystem.h"
#include "game/player/LaylaSystem.h"
#include "game/presentation/CameraShakeSystem.h"
#include "tests/game/ai/ActionFixture.h"

namespace Quillmoor::Testing {

// An entity description with children, for entities whose systems look at their children.
struct Tree {
    std::string name;
    std::vector<Record> components;
    std::vector<Tree> children;

    Talvek::Test::ConceptDesc Desc() const {
        Talvek::Test::ConceptDesc desc{name, name, {}, {}};
        for (const Record& record : components) {
            desc.components.push_back({record.Type(), record.Bytes()});
        }
        for (const Tree& child : children) {
            desc.children.push_back(child.Desc());
        }
        return desc;
    }
};

// The queen's phase arrays (idle, sub-idle, count, time, hp per phase).
struct SwampPhases {
    std::vector<float> idle{1.0f, 1.0f, 1.0f};
    std::vector<float> subIdle{0.5f, 0.5f, 0.5f};
    std::vector<unsigned> count{2, 2, 2};
    std::vector<float> time{30.0f, 30.0f, 30.0f};
    std::vector<float> hp{30.0f, 30.0f, 30.0f};
};

class SwampFixture : public ActionFixture {
protected:
    static constexpr float DT = 1.0f / 60.0f;

    void SetUp() override {
        ActionFixture::SetUp();
        Talvek::Game::Instance().FrameTime(DT);
        Talvek::Game::Instance().TimeMultiplier(1.0f);
        Talvek::Random::Shared().Seed(1234);
    }

    // Creates the entity and its children at once (awake and init passes run).
    Talvek::EntityHandle makeTree(const Tree& tree, unsigned parent = Talvek::EntityHandle::None) {
        blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(tree.Desc()));
        Talvek::EntityHandle out;
        world_->CreateEntityImmediate(out, blocks_.back()->Root(), parent);
        return out;
    }

    // The player standing at the position.
    Talvek::EntityHandle makePlayer(const Talvek::Vector3& at) {
        player_ = make("Player", {transformAt(at), combat("PLAYER", 100.0f, 0.4f), Record(LaylaSystem::Id)});
        return player_;
    }
    void movePlayer(const Talvek::Vector3& at) {
        handleOf<Talvek::TransformHandle>(player_).Position(at);
        world_->Update(0.0f);
    }
    LaylaHandle layla() const { return handleOf<LaylaHandle>(player_); }

    using Phases = SwampPhases;
    // The queen's record with her phases.
    static Record queenRecord(const Phases& phases, const std::string& script = "QueenScript") {
        return Record(SwampQueenSystem::Id)
            .SetArray("Phase_Idle", phases.idle)
            .SetArray("Phase_SubIdle", phases.subIdle)
            .SetArray("Phase_AttackCount", phases.count)
            .SetArray("Phase_Time", phases.time)
            .SetArray("Phase_HP", phases.hp)
            .Set("ScriptEntity", Talvek::FixedString(script));
    }

    // The named entities she looks for (water, egg locations, camera), then the queen at
    // (10, 0, 10) facing -z, with her children 0 to 6.
    Talvek::EntityHandle makeArena(const Phases& phases = {}, const std::vector<Talvek::Vector3>& eggs = defaultEggs()) {
        make("WaterControl", {transformAt({10, -0.5f, 10})});
        Tree locations{"LeaperEggLocations", {transformAt({0, 0, 0})}, {}};
        for (const Talvek::Vector3& at : eggs) {
            locations.children.push_back(Tree{"EggLocation", {transformAt(at)}, {}});
        }
        makeTree(locations);
        camera_ = make("Camera", {transformAt({0, 0, 0}), Record(CameraShakeSystem::Id)});
        const Record area = Record(SoundAreaEmitterSystem::Id);
        Tree queen{"SwampQueen",
                   {transformAt({10, 0, 10}), combat("ENEMY", 100.0f, 1.0f), queenRecord(phases)},
                   {Tree{"QueenBody", {transformAt({0, 0, 0})}, {}},
                    Tree{"WaterBallRig",
                         {transformAt({0, 2, -1})},
                         {Tree{"WaterBall", {transformAt({0, 0, 0}), combat("NEUTRAL", 50.0f, 0.5f)}, {}}}},
                    Tree{"Beam", {transformAt({0, 0, 0})}, {}},
                    Tree{"Unused", {transformAt({0, 0, 0})}, {}},
                    Tree{"DeathParticles", {transformAt({0, 0, 0})}, {}},
                    Tree{"BeamSound", {transformAt({0, 0, 0}), area}, {}},
                    Tree{"WaterSound", {transformAt({0, 0, 0}), area}, {}}}};
        queenEntity_ = makeTree(queen);
        world_->Update(0.0f);
        return queenEntity_;
    }
    static std::vector<Talvek::Vector3> defaultEggs() {
        return {{4, 1, 4}, {16, 1, 4}, {4, 1, 16}, {16, 1, 16}, {10, 1, 3}, {10, 1, 17}};
    }

    // The summons' concepts (bare: only what the queen makes is counted), the player at
    // (10, 1, 4) in front of the queen, and the arena.
    void arena(const Phases& phases = {}, const std::vector<Talvek::Vector3>& eggs = defaultEggs()) {
        shelve({{"LeaperEgg", {transformAt({0, 0, 0}), Record(LeaperEggSystem::Id)}},
                {"RockRain", {transformAt({0, 0, 0})}},
                {"ToxicMoth", {transformAt({0, 0, 0})}},
                {"SwampQueenSpike", {transformAt({0, 0, 0})}},
                {"Leaper", {transformAt({0, 0, 0}), combat("ENEMY")}}});
        makePlayer({10, 1, 4});
        makeArena(phases, eggs);
    }

    SwampQueenHandle queen() const { return handleOf<SwampQueenHandle>(queenEntity_); }
    SwampQueenSystem& queenSystem() const { return *queen().System(); }
    int queenState() const { return queen().State(); }
    Talvek::TransformHandle queenTransform() const { return handleOf<Talvek::TransformHandle>(queenEntity_); }

    // Frames until the queen's state is s (at most limit frames); false on the limit.
    bool runUntilState(int s, int limit = 3000) {
        for (int n = 0; n < limit; ++n) {
            if (queenState() == s) {
                return true;
            }
            frame(DT);
            seam();
        }
        return queenState() == s;
    }
    // n frames, each with its handshake.
    void frames(int n) {
        for (int k = 0; k < n; ++k) {
            frame(DT);
            seam();
        }
    }

    Talvek::EntityHandle player_;
    Talvek::EntityHandle queenEntity_;
    Talvek::EntityHandle camera_;
};

}  // namespace Quillmoor::Testing
