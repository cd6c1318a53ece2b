// What combat asks of the player without knowing her system: the swing of her combo that is
// playing, her share of a blow she dealt, and the poison of a cloud she stands in. The player's system installs the hooks while the library
// loads (game/player/LaylaHooks.cpp); until then a hook that is not installed does nothing, so
// combat leaves the player alone. Nobody owns them: plain function pointers set once.
// Threads: installed during static initialisation; called on the update thread.
#pragma once

#include <cstdint>

#include "engine/world/EntityHandle.h"

namespace Quillmoor {

class CombatPlayerHooks {
public:
    // The cone of the swing that is playing.
    struct Swing {
        float damage = 0.0f;
        int32_t attackKind = 0;   // left as it was for a swing of no attack kind
        float angle = 0.0f;
        float range = 0.0f;
    };

    struct Hooks {
        // Fills swing from the combo swing that player plays; false when player is no player
        // with a record or plays none.
        bool (*currentSwing)(const Talvek::EntityHandle& player, Swing& swing);
        // The share of a hit that source dealt, when source is a player with a record: a strong
        // blow shakes her camera; a hit on a vulnerable target counts for her combo and, from a
        // mana-giving blow, pays mana.
        void (*hitDealt)(const Talvek::EntityHandle& source, int32_t attackKind, bool vulnerable,
                         bool givesMana);
        // True when entity is a player with a record (one whose component was taken out has none).
        bool (*hasRecord)(const Talvek::EntityHandle& entity);
        // Refreshes the damage over time of a player with a record: its rate and time left,
        // flags ORed into its flags.
        void (*poison)(const Talvek::EntityHandle& player, float rate, float timeLeft, unsigned flags);
    };

    // Replaces the hooks (the player's system does, once).
    static void Install(const Hooks& hooks) { hooks_ = hooks; }
    static bool CurrentSwing(const Talvek::EntityHandle& player, Swing& swing) {
        return hooks_.currentSwing != nullptr && hooks_.currentSwing(player, swing);
    }
    static void HitDealt(const Talvek::EntityHandle& source, int32_t attackKind, bool vulnerable, bool givesMana) {
        if (hooks_.hitDealt != nullptr) {
            hooks_.hitDealt(source, attackKind, vulnerable, givesMana);
        }
    }
    static bool HasRecord(const Talvek::EntityHandle& entity) {
        return hooks_.hasRecord != nullptr && hooks_.hasRecord(entity);
    }
    static void Poison(const Talvek::EntityHandle& player, float rate, float timeLeft, unsigned flags) {
        if (hooks_.poison != nullptr) {
            hooks_.poison(player, rate, timeLeft, flags);
        }
    }

private:
    static inline Hooks hooks_{};
};

}  // namespace Quillmoor
