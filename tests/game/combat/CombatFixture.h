// Code-built combatants for the combat tests: an entity with a transform, a Combat component
// of a side and whatever other component records a test adds, and the world's combat system.
#pragma once

#include <string>
#include <vector>

#include "game/combat/CombatSystem.h"
#include "game/combat/StatusEffectSystem.h"
#include "game/combat/EnemySystem.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor::Testing {

class CombatFixture : public EntityFixture {
protected:
    static Record combat(const std::string& side, float health = 50.0f, float radius = 1.0f) {
        return Record(CombatSystem::Id).Set("CombatType", Talvek::FixedString(side)).Set("Health", health).Set("Radius", radius);
    }

    // A combatant standing at the position: transform, the Combat record, then the extras.
    Talvek::EntityHandle combatant(const std::string& name, const Talvek::Vector3& position, const Record& combatRecord,
                                   std::vector<Record> extras = {}) {
        std::vector<Record> records{transformAt(position), combatRecord};
        records.insert(records.end(), extras.begin(), extras.end());
        Talvek::EntityHandle entity = make(name, records);
        world_->Update(0.0f);   // world matrices for the shape tests (and one enemy update)
        return entity;
    }

    // One frame, then the handshake's queues (creations and removals).
    void step(float dt) {
        frame(dt);
        world_->ProcessQueues();
    }

    CombatSystem& system() { return *static_cast<CombatSystem*>(world_->SystemByType(CombatSystem::Id)); }

    template <class Handle = CombatHandle>
    static Handle of(const Talvek::EntityHandle& entity) {
        return handleOf<Handle>(entity);
    }
};

}  // namespace Quillmoor::Testing
