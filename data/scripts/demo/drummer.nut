// Flips the Drummer between idling and striking every three seconds, for ever, through its
// "Drum Transition" (transition 0 of its AnimationTransition). "main" runs when the player
// first stands at the start.
// Globals (strings, from the component): Drummer.

function main() {
    local drummer = FindEntity(Drummer);
    local state = 0;
    while (true) {
        state = 1 - state;
        AnimationTransitionSetState(drummer, 0, state);
        Wait(3.0);
    }
}
