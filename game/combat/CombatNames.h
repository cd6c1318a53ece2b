// The vocabulary of combat: the sides a combatant fights on, the kinds of blow, the event type
// codes, and the two name tables that turn data text into sides and kinds. The tables are
// filled by the library's static initialisers; a lookup of a missing name adds it with 0.
// Update thread only after load (a missing name inserts an entry).
#pragma once

#include <cstdint>
#include <string>

#include "engine/foundation/templates/HashTable.h"

namespace Quillmoor {

// One bit a side; an event carries an OR of them and hits combatants sharing a bit.
namespace CombatFaction {
enum : uint32_t { NONE = 0, PLAYER = 1, ENEMY = 2, NEUTRAL = 4, SWITCH = 8 };
}

// What kind of blow an event is; also the numbering of a combatant's reaction code.
namespace AttackKind {
enum : int32_t { None = 0, Light = 1, Heavy = 2, Flying = 3, Counter = 4, Entangle = 5, Lightning = 6, Pull = 7 };
}

namespace CombatEventType {
enum : int32_t { Conic = 0, Circular = 1, Slash = 2, Teleport = 3, Lightning = 4, Entangle = 5, ChainLightning = 6 };
}

using CombatNameTable = Talvek::HashTable<std::string, unsigned>;

// "NONE" 0, "PLAYER" 1, "ENEMY" 2, "NEUTRAL" 4, "SWITCH" 8.
CombatNameTable& CombatFactionTable();
// "None" 0 .. "Pull" 7.
CombatNameTable& AttackKindTable();
// The value of a name, exact and case-sensitive; a missing name is added with 0 and gives 0.
unsigned LookUpCombatName(CombatNameTable& table, const std::string& name);

}  // namespace Quillmoor
