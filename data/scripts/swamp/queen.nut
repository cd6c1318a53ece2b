// The swamp queen's script: she triggers it when her last phase is over, and it plays her
// death and opens the way out in the walkway's north-west corner.

function main() {
    SwampQueenDeath();
    EnableOBBTrigger(FindEntity("WayOutTrigger"), true);
}
