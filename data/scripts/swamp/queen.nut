// The swamp queen's script: she triggers it when her last phase is over, and it plays her
// death.

function main() {
    SwampQueenDeath();
}
