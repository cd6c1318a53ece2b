// The intro: the camera circles Layla where she lies while three lines tell how she came
// here, then the screen fades to black and the first level loads. Runs once, at the start.

function main() {
    StartCine();
    local line = FindEntity("SubtitleLine");
    local fade = FindEntity("UIFade");
    MoveCamera("EASE_SQ_IN_OUT", 3.0, 4, 0, 4, 0, 60, 9);
    SubtitlesShow(line, "The ink storm took the road.", 3.0);
    Wait(3.5);
    MoveCamera("EASE_SQ_IN_OUT", 3.0, 4, 0, 4, 0, 150, 7);
    SubtitlesShow(line, "Layla woke where the paper ends.", 3.0);
    Wait(3.5);
    SubtitlesShow(line, "Her staff still remembers its shapes.", 3.0);
    Wait(3.0);
    FadeToColor(fade, 1.0, 1.0);
    Wait(1.0);
    LevelChange("Data/Worlds/healthy-level-1_v02.wld.bin");
}
