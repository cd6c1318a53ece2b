// A level's arena: "main" runs the first time the player reaches the arena's middle. Two
// waves come in from the spawner, each waited out until every spawn of it is killed (heat 0):
// two or three of First, then as many again with one of Second. Then the wall sinks and the
// side Side ("E" or "N") of the cell (WallX, WallZ) opens.
// Globals (strings, from the component): Spawner, First, Second, Wall, WallX, WallZ, Side.

function main() {
    local spawner = FindEntity(Spawner);
    SpawnerSpawn(spawner, -1, [First, 2, 3]);
    SpawnerWaitHeat(spawner, 0);
    SpawnerSpawn(spawner, -1, [First, 2, 3], [Second, 1, 1]);
    SpawnerWaitHeat(spawner, 0);
    UWallActive(FindEntity(Wall), 0);
    TileMapEnableWall(WallX.tointeger(), WallZ.tointeger(), Side, false);
}
