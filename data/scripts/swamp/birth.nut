// The swamp queen's arena: when the Player first steps in, the queen is born and the fight
// begins. Her birth is the arena's opening scene: the letterbox comes down (pausing is held
// off meanwhile) and her banner rises while the boss camera frames her.

function main() {
    SwampQueenBirth();
    CinematicShowBorders(true);
    BossIntro(0.5, 2.0, "UIBossName");
    Wait(3.0);
    CinematicShowBorders(false);
}
