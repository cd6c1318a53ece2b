# Tile maps: every text map data/maps/<world>.map is baked by mapbake into Maps/<world>.map,
# which the game state loads with the world of the same name.
file(MAKE_DIRECTORY ${TALVEK_DATA_DIR}/Maps)
file(GLOB map_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/maps/*.map)
set(map_outputs)
foreach(source ${map_sources})
  get_filename_component(file ${source} NAME)
  set(output ${TALVEK_DATA_DIR}/Maps/${file})
  add_custom_command(OUTPUT ${output}
    COMMAND mapbake ${source} ${output}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/maps
    DEPENDS mapbake $<TARGET_FILE:Game> ${source}
    COMMENT "Baking Maps/${file}"
    VERBATIM)
  list(APPEND map_outputs ${output})
endforeach()
if(map_outputs)
  add_custom_target(GameMaps DEPENDS ${map_outputs})
  add_dependencies(GameData GameMaps)
endif()
