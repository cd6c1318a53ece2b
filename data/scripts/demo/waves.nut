// The east room's waves: "main" runs when the player steps into the wave box. Two waves come
// in from the LandSpawner, each waited out until every spawn of it is killed (heat 0): two
// grunts (a count is drawn from [min, max), so [2, 3] is always 2), then two more with a
// Wroggit. Then the wall of the cell (WallX, WallZ) sinks and its east side opens.
// Globals (strings, from the component): Wall, WallX, WallZ.

function main() {
    local spawner = FindEntity("LandSpawner");
    SpawnerSpawn(spawner, -1, ["Grunt", 2, 3]);
    SpawnerWaitHeat(spawner, 0);
    SpawnerSpawn(spawner, -1, ["Grunt", 2, 3], ["Wroggit", 1, 1]);
    SpawnerWaitHeat(spawner, 0);
    UWallActive(FindEntity(Wall), 0);
    TileMapEnableWall(WallX.tointeger(), WallZ.tointeger(), "E", false);
    Print("The waves are beaten.");
}
