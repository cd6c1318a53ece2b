// A cone swing fired over 1,000 combatants of which 10 stand in its reach, through the combat
// system's walk (every skip rule, the transform lookup, the cone test, the base hit), against
// a plain loop over arrays doing the same rejections, distance and cone tests and hits.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/GameFactory.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "tests/game/physics/ComponentRecord.h"

namespace Quillmoor {
namespace {

using Talvek::Vector3;
using Testing::Record;

constexpr int COMBATANTS = 1000;
constexpr int IN_REACH = 10;

// Combatant i: the first ten in a row in front of the apex, the rest far behind it.
Vector3 placeOf(int i) {
    if (i < IN_REACH) {
        return Vector3(1.0f + 0.25f * float(i), 0, 0);
    }
    return Vector3(-20.0f - float(i % 40), 0, float(i / 40));
}

ConicAttackEvent swing() {
    ConicAttackEvent cone;
    cone.factionMask = CombatFaction::ENEMY;
    cone.damage = 0.0f;   // every run hits the same ten
    cone.attackKind = AttackKind::Light;
    return cone;
}

class Arena {
public:
    Arena() {
        Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                                 Quillmoor::ComponentTypeNameTable);
        for (int i = 0; i < COMBATANTS; ++i) {
            const std::vector<Record> records{
                Record(Talvek::ComponentTypeId::Transform).Set("Position", placeOf(i)),
                Record(CombatSystem::Id).Set("CombatType", Talvek::FixedString("ENEMY"))};
            blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(Testing::ConceptOf("C", records)));
            Talvek::EntityHandle out;
            world_.CreateEntityImmediate(out, blocks_.back()->Root(), Talvek::EntityHandle::None);
        }
        world_.Update(0.0f);
    }
    ~Arena() { world_.Deinit(); }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    CombatSystem& Combat() { return *static_cast<CombatSystem*>(world_.SystemByType(CombatSystem::Id)); }

private:
    Talvek::World world_{Talvek::GameFactory::WORLD_PHASES, ComponentTypeId::TriggerControl + 1};
    std::vector<std::unique_ptr<Talvek::Test::ConceptBlock>> blocks_;
};

void BM_ConeThroughCombatSystem(benchmark::State& state) {
    Arena arena;
    CombatSystem& combat = arena.Combat();
    ConicAttackEvent cone = swing();
    for (auto _ : state) {
        cone.Fire(combat);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ConeThroughCombatSystem);

// The same rows as plain arrays, the same order of tests.
void BM_ConePlainArrays(benchmark::State& state) {
    std::vector<int32_t> hittable(COMBATANTS, 1), vulnerability(COMBATANTS, 0), reaction(COMBATANTS, 0), hit(COMBATANTS, 0);
    std::vector<uint32_t> faction(COMBATANTS, CombatFaction::ENEMY);
    std::vector<float> health(COMBATANTS, 50.0f), maxHealth(COMBATANTS, 50.0f), invulnerability(COMBATANTS, 0.0f),
        knockback(COMBATANTS, 0.0f), radius(COMBATANTS, 1.0f), tolerance(COMBATANTS, 0.0f);
    std::vector<Vector3> position(COMBATANTS);
    for (int i = 0; i < COMBATANTS; ++i) {
        position[i] = placeOf(i);
    }
    const ConicAttackEvent cone = swing();
    for (auto _ : state) {
        for (int i = 0; i < COMBATANTS; ++i) {
            if (hittable[i] == 0 || health[i] <= 0.0f || (faction[i] & cone.factionMask) == 0 ||
                ((faction[i] & CombatFaction::PLAYER) != 0 && invulnerability[i] > 0.0f) ||
                ((faction[i] & CombatFaction::ENEMY) != 0 && knockback[i] > 0.0f) || vulnerability[i] == 2 ||
                !cone.Reaches(position[i], radius[i])) {
                continue;
            }
            health[i] = std::min(health[i] - cone.damage, maxHealth[i]);
            hit[i] = 1;
            if (tolerance[i] <= 0.0f) {
                reaction[i] = cone.attackKind;
            }
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(health.data());
}
BENCHMARK(BM_ConePlainArrays);

}  // namespace
}  // namespace Quillmoor
