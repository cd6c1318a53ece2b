#include "game/combat/CombatNames.h"

namespace Quillmoor {

namespace {

constexpr uint32_t NAME_TABLE_BUCKETS = 32;

CombatNameTable makeTable(std::initializer_list<std::pair<const char*, unsigned>> entries) {
    CombatNameTable table(NAME_TABLE_BUCKETS);
    for (const auto& [name, value] : entries) {
        table.Insert(name, value);
    }
    return table;
}

// Built here, during static initialisation, so that loaders never see empty tables.
const bool tablesBuilt = [] {
    CombatFactionTable();
    AttackKindTable();
    return true;
}();

}  // namespace

CombatNameTable& CombatFactionTable() {
    static CombatNameTable table = makeTable({{"NONE", CombatFaction::NONE},
                                              {"PLAYER", CombatFaction::PLAYER},
                                              {"ENEMY", CombatFaction::ENEMY},
                                              {"NEUTRAL", CombatFaction::NEUTRAL},
                                              {"SWITCH", CombatFaction::SWITCH}});
    return table;
}

CombatNameTable& AttackKindTable() {
    static CombatNameTable table = makeTable({{"None", AttackKind::None},
                                              {"Light", AttackKind::Light},
                                              {"Heavy", AttackKind::Heavy},
                                              {"Flying", AttackKind::Flying},
                                              {"Counter", AttackKind::Counter},
                                              {"Entangle", AttackKind::Entangle},
                                              {"Lightning", AttackKind::Lightning},
                                              {"Pull", AttackKind::Pull}});
    return table;
}

unsigned LookUpCombatName(CombatNameTable& table, const std::string& name) {
    if (const auto* entry = table.Find(name)) {
        return entry->value;
    }
    table.Insert(name, 0);
    return 0;
}

}  // namespace Quillmoor
