// A level's way out opened by its boss's fall: "main" runs at the end of the fight. The player
// is let go of the fight's hold (she stands, free to walk) and the exit's box (the entity Exit)
// is switched on, so that walking into it leaves the level.
// Globals (strings, from the component): Exit, the exit box's entity.

function main() {
    SetLaylaCine(false);
    CinematicFreezePlayer(false);
    EnableOBBTrigger(FindEntity(Exit), true);
}
