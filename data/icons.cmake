# Window icons: every Icons/<id>.icon.yml (a texture description) becomes Icons/<id>.bmp,
# which the OS layer loads for a window with that icon id.
file(MAKE_DIRECTORY ${TALVEK_DATA_DIR}/Icons)
file(GLOB icon_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Icons/*.icon.yml)
set(icon_outputs)
foreach(source ${icon_sources})
  get_filename_component(file ${source} NAME)
  string(REPLACE ".icon.yml" ".bmp" file "${file}")
  set(output ${TALVEK_DATA_DIR}/Icons/${file})
  add_custom_command(OUTPUT ${output}
    COMMAND talvek-bake icon ${source} ${output}
    DEPENDS talvek-bake ${source}
    COMMENT "Baking Icons/${file}")
  list(APPEND icon_outputs ${output})
endforeach()
if(icon_outputs)
  add_custom_target(GameIcons DEPENDS ${icon_outputs})
  add_dependencies(GameData GameIcons)
endif()
