// The swamp queen's arena: when the Player first steps in, the queen is born and the fight
// begins.

function main() {
    SwampQueenBirth();
}
