// The cut-scene of the gate: when the player walks into the gate's box the camera leaves her,
// flies to the gate, a line says what happened, the keeper's banner rises, and the camera flies
// back and hands her the control again. The rig keeps its turn throughout (the pivot's
// (-55, 0) of LevelRig): the camera closes in to 8 behind the pivot at the gate and ends 11.5
// behind it, the view the level opens with.

function main() {
    StartCine();
    MoveCameraToEntity("EASE_SQ_IN_OUT", 1.5, FindEntity("GateTrigger"), -55, 0, 8.0);
    Wait(1.5);
    SubtitlesShow(FindEntity("SubtitleLine"), "The way east is open.", 2.5);
    BossIntro(0.5, 1.5, "UIBossName");
    Wait(2.5);
    MoveCameraToEntity("EASE_SQ_IN_OUT", 1.0, FindEntity("Player"), -55, 0, 11.5);
    Wait(1.0);
    EndCine();
}
