// The guardian arena's entry: "main" runs when the Player first steps into the entry box. A
// short cut-scene flies the camera to the guardian, its banner rises, the guardian wakes and
// the camera flies back to her under the rig's own turn and distance.

function main() {
    StartCine();
    MoveCameraToEntity("EASE_SQ_IN_OUT", 1.0, FindEntity("Guardian"), -55, 0, 8.0);
    Wait(1.0);
    BossIntro(0.5, 1.5, "UIBossName");
    Wait(1.0);
    AwakeGuardian(FindEntity("Guardian"));
    Print("The guardian wakes.");
    MoveCameraToEntity("EASE_SQ_IN_OUT", 1.0, FindEntity("Player"), -55, 0, 11.5);
    Wait(1.0);
    EndCine();
}
