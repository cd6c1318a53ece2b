// Fountains beside the player in a world built in code, over one second of 1/60 s frames: what
// each mask refills, the reach (its edge included, in three dimensions), the maxima, fountains
// adding up, and the glows.
#include <gtest/gtest.h>

#include <vector>

#include "game/player/RegenFountainSystem.h"
#include "tests/game/player/LaylaFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

class RegenFountainSystemTest : public LaylaFixture {
protected:
    void fountain(const Vector3& at, unsigned mask, float rate = 10.0f) {
        make("Fountain", {transformAt(at), Record(RegenFountainSystem::Id)
                                               .Set("RegenMask", mask)
                                               .Set("HealRadius", 1.0f)
                                               .Set("RegenRate", rate)});
    }
};

TEST_F(RegenFountainSystemTest, FountainsInReachRefillByTheirMaskUpToTheMaxima) {
    struct Case {
        const char* what;
        std::vector<std::pair<Vector3, unsigned>> fountains;   // offsets from the player, masks
        float health, mana;                                    // at the start (maxima 100, 100)
        float wantHealth, wantMana;                            // after one second at 10 a second
        bool healthGlow, manaGlow;
    };
    const Case cases[] = {
        {"both at the reach's very edge, straight above", {{{0, 1, 0}, 3}}, 50, 50, 60, 60, true, true},
        {"health only", {{{0.5f, 0, 0}, 1}}, 50, 50, 60, 50, true, false},
        {"mana only", {{{0, 0, 0.5f}, 2}}, 50, 50, 50, 60, false, true},
        {"just beyond the reach", {{{0.8f, 0.61f, 0}, 3}}, 50, 50, 50, 50, false, false},
        {"switched off, under her feet", {{{0, 0, 0}, 0}}, 50, 50, 50, 50, false, false},
        {"full health stays full, and still glows", {{{0, 0, 0}, 1}}, 100, 50, 100, 50, true, false},
        {"two in reach add up", {{{0.3f, 0, 0}, 3}, {{-0.3f, 0, 0}, 2}}, 50, 50, 60, 70, true, true},
        {"mana tops out at its maximum", {{{0, 0, 0}, 2}}, 50, 95, 50, 100, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vector3 at(5, 0, 5);
        makePlayer(at);
        for (const auto& [offset, mask] : c.fountains) {
            fountain(at + offset, mask);
        }
        frames(1);   // the player's first update enters her machine
        combat().Health(c.health);
        layla().Mana(c.mana);
        layla().Record().healthGlowTime = layla().Record().manaGlowTime = 0.0f;
        frames(60);
        EXPECT_NEAR(combat().Health(), c.wantHealth, 0.05f);
        EXPECT_NEAR(layla().Mana(), c.wantMana, 0.05f);
        EXPECT_EQ(layla().Record().healthGlowTime == 1.0f, c.healthGlow);
        EXPECT_EQ(layla().Record().manaGlowTime == 1.0f, c.manaGlow);
        resetWorld();
    }
}

TEST_F(RegenFountainSystemTest, WithoutAPlayerAFountainGivesNothing) {
    fountain({5, 0, 5}, 3);
    frames(30);   // no "Player": nothing to refill, and nothing breaks
    makePlayer({5, 0, 5});
    frames(1);
    combat().Health(50.0f);
    frames(30);
    EXPECT_FLOAT_EQ(combat().Health(), 50.0f) << "the fountain found no player when it woke";
}

}  // namespace
}  // namespace Quillmoor::Testing
