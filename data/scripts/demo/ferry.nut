// The ferry rides its path from end to end in six seconds, rests two, and rides again.
// "main" runs when the player first stands at the start.
// Globals (strings, from the component): Ferry, Path.

function main() {
    local ferry = FindEntity(Ferry);
    local path = FindEntity(Path);
    while (true) {
        SetSpline(ferry, path, 6.0, false);
        Wait(8.0);
    }
}
