// A boss's opening scene: "main" runs when the Player first steps into the level's entry box.
// The camera flies to the boss, its banner rises, and the camera flies back to her under the
// level rig's own turn and distance.
// Globals (strings, from the component): Boss, the boss's entity; Banner, its banner picture.

function main() {
    StartCine();
    MoveCameraToEntity("EASE_SQ_IN_OUT", 1.0, FindEntity(Boss), -55, 0, 8.0);
    Wait(1.0);
    BossIntro(0.5, 1.5, Banner);
    Wait(2.0);
    MoveCameraToEntity("EASE_SQ_IN_OUT", 1.0, FindEntity("Player"), -55, 0, 11.5);
    Wait(1.0);
    EndCine();
}
