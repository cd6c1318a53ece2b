// Strikeable switches for the level-object tests: entities with a Combat component of the
// switch faction and a CombatTrigger, struck by a circle (a melee blow) or by the same circle
// passed off as another kind of event.
#pragma once

#include <string>
#include <vector>

#include "game/combat/CombatEvent.h"
#include "game/combat/CombatNames.h"
#include "game/combat/CombatSystem.h"
#include "game/triggers/CombatTriggerSystem.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor::Testing {

class SwitchFixture : public EntityFixture {
protected:
    // A switch at (x, 0, 0) with the given trigger; with a list target, its list signals
    // that entity's "Test" component.
    Talvek::EntityHandle strikeable(const std::string& name, float x, const Record& trigger,
                                    const std::string& listTarget = "", const std::vector<Record>& more = {}) {
        std::vector<Record> records = {
            transformAt({x, 0, 0}),
            Record(CombatSystem::Id).Set("CombatType", Talvek::FixedString("SWITCH")).Set("Health", 1000.0f).Set("Radius", 0.3f),
            trigger};
        records.insert(records.end(), more.begin(), more.end());
        if (!listTarget.empty()) {
            records.push_back(Record(TriggerListSystem::Id).SetStrings("Targets_Name", {listTarget}).SetStrings("Targets_Component", {"Test"}));
        }
        return make(name, records);
    }
    // A blow of that event type at (x, 0, 0), reaching only what stands there (once a frame
    // has placed the switches).
    void strike(float x, int32_t type = CombatEventType::Circular) {
        CircularAttackEvent hit;
        hit.eventType = type;
        hit.factionMask = CombatFaction::SWITCH;
        hit.damage = 1.0f;
        hit.centre = Talvek::Vector2(x, 0);
        hit.radius = 0.1f;
        hit.Fire(*static_cast<CombatSystem*>(world_->SystemByType(CombatSystem::Id)));
    }
    static CombatTriggerHandle triggerOf(const Talvek::EntityHandle& e) { return handleOf<CombatTriggerHandle>(e); }
};

}  // namespace Quillmoor::Testing
