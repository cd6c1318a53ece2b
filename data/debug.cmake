# Diagnostics data: the materials under Materials/Debug/ ("<name>.mat.yml" baked by
# talvek-bake into Materials/Debug/<name>.mat.bin of the data directory).
file(MAKE_DIRECTORY ${TALVEK_DATA_DIR}/Materials/Debug)
file(GLOB debug_materials CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Materials/Debug/*.mat.yml)
set(debug_outputs)
foreach(source ${debug_materials})
  get_filename_component(file ${source} NAME)
  string(REPLACE ".mat.yml" ".mat.bin" file "${file}")
  set(output ${TALVEK_DATA_DIR}/Materials/Debug/${file})
  add_custom_command(OUTPUT ${output}
    COMMAND talvek-bake material ${source} ${output}
    DEPENDS talvek-bake ${source}
    COMMENT "Baking Materials/Debug/${file}")
  list(APPEND debug_outputs ${output})
endforeach()
add_custom_target(DebugData DEPENDS ${debug_outputs})
add_dependencies(GameData DebugData)
