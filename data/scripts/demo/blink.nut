// Makes the entity named by the global Marker blink: hidden for half a second, shown for half
// a second, for ever. "main" runs when the player first stands at the start.
// Globals (strings, from the component): Marker.

function main() {
    local marker = FindEntity(Marker);
    local visible = 1;
    while (true) {
        visible = 1 - visible;
        SetEntityVisible(marker, visible);
        Wait(0.5);
    }
}
