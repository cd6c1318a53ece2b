// The grove's finale: "main" runs when the player strikes the grove's heart. Thrundle holds
// still, the player's finale begins (slash, slash, then lightning answer the boss) and the
// tutor traces the first slash.
// Globals (strings, from the component): Boss, the boss's entity.

function main() {
    ThrundleState(FindEntity(Boss), 3);
    LaylaEnd();
    ShowLine(-0.625, -0.25, 0.625, 0.25);
}
