// Pulses the glow beacon's lamp for ever through its LuminanceFader: the modifier fades from
// dim to full in a second and back in the next. "main" runs when the player first stands at
// the start.
// Globals (strings, from the component): Beacon.

function main() {
    local beacon = FindEntity(Beacon);
    while (true) {
        FadeLuminance(beacon, 1.0, 0.2, 0.2, 0.2, 1.0, 1.0, 1.0);
        Wait(1.0);
        FadeLuminance(beacon, 1.0, 1.0, 1.0, 1.0, 0.2, 0.2, 0.2);
        Wait(1.0);
    }
}
