// The cut-scene of the gate: when the player walks into the gate's box the camera leaves her,
// flies to the gate, a line says what happened, the keeper's banner rises, and the camera flies back and hands her the
// control again. The rig keeps its unturned pivot and its camera 10.5 behind it.

function main() {
    StartCine();
    MoveCameraToEntity("EASE_SQ_IN_OUT", 1.5, FindEntity("GateTrigger"), 0, 0, 10.5);
    Wait(1.5);
    SubtitlesShow(FindEntity("SubtitleLine"), "The way east is open.", 2.5);
    BossIntro(0.5, 1.5, "UIBossName");
    Wait(2.5);
    MoveCameraToEntity("EASE_SQ_IN_OUT", 1.0, FindEntity("Player"), 0, 0, 10.5);
    Wait(1.0);
    EndCine();
}
