// The plate gate in the inner wall's north end: "main" sinks the wall into the ground and
// opens the cell's east wall when Open is "1", and raises the wall and shuts the cell again
// otherwise. Two components run it, one for each way.
// Globals (strings, from the component): Wall, Open, GateX, GateZ.

function main() {
    local open = Open == "1";
    UWallActive(FindEntity(Wall), open ? 0 : 1);
    TileMapEnableWall(GateX.tointeger(), GateZ.tointeger(), "E", !open);
}
