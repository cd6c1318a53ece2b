// Sets the boss's state: "main" runs when the finale's trigger list that names this script
// fires (a right answer moves Thrundle on towards its fall, a wrong one makes it smash).
// Globals (strings, from the component): Boss, the boss's entity; State, 0 to 7.

function main() {
    ThrundleState(FindEntity(Boss), State.tointeger());
}
