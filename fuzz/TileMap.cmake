# The tile-map targets: the baked loader and the text parser of the game's tile map, each its
# own program over the two game sources they need.
add_library(FuzzTileMap STATIC ${TALVEK_ROOT}/game/framework/TileMap.cpp ${TALVEK_ROOT}/game/framework/TileMapText.cpp)
target_compile_options(FuzzTileMap PUBLIC ${flags})
target_link_libraries(FuzzTileMap PUBLIC FuzzData)
foreach(name TileMap TileMapText)
  add_executable(${name}Fuzz ${name}Fuzz.cpp)
  target_link_libraries(${name}Fuzz PRIVATE FuzzTileMap)
  target_link_options(${name}Fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
endforeach()
