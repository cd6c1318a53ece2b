// A code-built arena for the guardian's tests: a flat, open tile map, the concepts the boss
// makes ("Spike", "Boulder", "JavelinSapling", both roots, the orbs), a "Player", eight
// spawn points, and the boss itself as one entity tree (hand, "ArmEntangle" and head
// children), seeded so that every draw of a test is the same on every run.
#pragma once

#include <string>
#include <vector>

#include "engine/foundation/math/Random.h"
#include "engine/world/ComponentTypes.h"
#include "game/movement/SteeringSystem.h"
#include "game/combat/EntangleSystem.h"
#include "game/combat/StatusEffectSystem.h"
#include "game/enemies/Boss1HeadSystem.h"
#include "game/enemies/Boss1System.h"
#include "game/enemies/BoulderSystem.h"
#include "game/combat/EnemySystem.h"
#include "game/enemies/SpikeSystem.h"
#include "game/physics/KinematicBodySystem.h"
#include "tests/game/ai/ActionFixture.h"

namespace Quillmoor::Testing {

class Boss1Fixture : public ActionFixture {
protected:
    static constexpr unsigned SEED = 20261227;
    static constexpr unsigned MAP_SIZE = 24;

    void SetUp() override {
        ActionFixture::SetUp();
        Talvek::Random::Shared().Seed(SEED);
    }

    // The map, the concepts, and (unless told not to) the player and the spawn points.
    void arena(const Talvek::Vector3& player = {12, 0, 6}, bool withPlayer = true) {
        openMap();
        shelve({
            {"Spike", {transformAt({0, 0, 0}), Record(SpikeSystem::Id)}},
            {"Boulder", {transformAt({0, 0, 0}), Record(BoulderSystem::Id), Record(Talvek::ComponentTypeId::Model)}},
            {"JavelinSapling",
             {transformAt({0, 0, 0}), Record(EnemySystem::Id), combat("ENEMY", 50.0f, 0.3f).Set("Heat", int32_t(5))}},
            {"EntanglingRootsBoss", roots()},
            {"EntanglingRootsBossLeg", roots()},
            {"HealthOrb", {transformAt({0, 0, 0})}},
            {"ManaOrb", {transformAt({0, 0, 0})}},
        });
        if (withPlayer) {
            player_ = make("Player", {transformAt(player), combat("PLAYER", 1000.0f, 0.3f)});
        }
        for (unsigned k = 1; k <= 8; ++k) {
            make("Spawner" + std::to_string(k), {transformAt({2.0f * k, 0, 20}, {0, 10.0f * k, 0})});
        }
    }

    // The guardian at the position: its parts, then its hand (child 0), "ArmEntangle" and head.
    Talvek::EntityHandle guardian(const Talvek::Vector3& at = {12, 0, 14}, Record boss = Record(Boss1System::Id),
                                  float health = 100.0f, const std::string& armName = "ArmEntangle") {
        Talvek::Test::ConceptDesc desc{"Guardian", "Guardian", {}, {}};
        for (const Record& r : {transformAt(at), Record(KinematicBodySystem::Id).Set("Mass", 0.0f),
                                Record(SteeringSystem::Id), combat("ENEMY", health, 1.0f),
                                Record(StatusEffectSystem::Id), boss}) {
            desc.components.push_back({r.Type(), r.Bytes()});
        }
        desc.children.push_back(child("Hand", {transformAt({0, 2.75f, -1})}));
        desc.children.push_back(child(armName, {transformAt({0, 0, -2}), combat("ENEMY", 100.0f, 0.5f).Set(
                                                    "Vulnerability", Talvek::FixedString("E")),
                                                Record(StatusEffectSystem::Id)}));
        desc.children.push_back(child("Head", {transformAt({0, 1, -1}),
                                               combat("ENEMY", 10.0f, 0.5f).Set("Vulnerability", Talvek::FixedString("E")),
                                               Record(KinematicBodySystem::Id).Set("Mass", 0.0f),
                                               Record(Boss1HeadSystem::Id)}));
        blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(desc));
        Talvek::EntityHandle out;
        world_->CreateEntityImmediate(out, blocks_.back()->Root(), Talvek::EntityHandle::None);
        guardian_ = out;
        return out;
    }

    Boss1Handle boss() const { return handleOf<Boss1Handle>(guardian_); }
    Talvek::EntityHandle child(unsigned n) const { return guardian_.Child(n); }
    // A frame and its handshake: what was queued exists afterwards.
    void tick(float dt = 1.0f / 60.0f) {
        frame(dt);
        seam();
    }
    // Frames of dt (with their handshakes) for about that many seconds.
    void runFor(float seconds, float dt = 1.0f / 60.0f) {
        const int frames = static_cast<int>(seconds / dt + 0.5f);
        for (int n = 0; n < frames; ++n) {
            tick(dt);
        }
    }

    Talvek::EntityHandle player_;
    Talvek::EntityHandle guardian_;

private:
    static Talvek::Test::ConceptDesc child(const std::string& name, const std::vector<Record>& records) {
        Talvek::Test::ConceptDesc desc{name, name, {}, {}};
        for (const Record& r : records) {
            desc.components.push_back({r.Type(), r.Bytes()});
        }
        return desc;
    }
    static std::vector<Record> roots() {
        return {transformAt({0, 0, 0}),
                Record(EntangleSystem::Id).Set("AutoDelete", uint8_t(0)),
                Record(Talvek::ComponentTypeId::Model)};
    }
    // Every cell walkable at height 0, walled round.
    static void openMap() {
        TileMap& map = TileMap::Instance();
        ASSERT_TRUE(map.Create(MAP_SIZE, MAP_SIZE, 1));
        for (uint32_t z = 0; z < MAP_SIZE; ++z) {
            for (uint32_t x = 0; x < MAP_SIZE; ++x) {
                map.SetCellFlag(x, z, 7, true);
            }
        }
        const TileMapView* view = map.View();
        for (uint32_t i = 0; i < MAP_SIZE * MAP_SIZE; ++i) {
            view->cellGround[2 * i + 1] = TileMap::GroundLevelCode;
        }
        for (uint32_t i = 0; i < MAP_SIZE; ++i) {
            map.SetCellFlag(0, i, 2, true);
            map.SetCellFlag(MAP_SIZE - 1, i, 0, true);
            map.SetCellFlag(i, 0, 3, true);
            map.SetCellFlag(i, MAP_SIZE - 1, 1, true);
        }
        // No clearance: no test here steers round obstacles, and measuring it is slow.
        PhysicsWorld::Instance().Build();
        PathfindGrid::Instance().Build();
    }
};

}  // namespace Quillmoor::Testing
