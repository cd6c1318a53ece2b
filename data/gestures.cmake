# Gesture data: the recogniser's settings "Murnwel/Settings.mwv" copied as written; every
# template source "Murnwel/Templates/<name>.gesture.yml" baked by talvek-bake (measured under
# those settings) into "Murnwel/Templates/<name>.gst"; the materials under Materials/UI/ and
# their textures under Textures/UI/.
file(MAKE_DIRECTORY ${TALVEK_DATA_DIR}/Murnwel/Templates ${TALVEK_DATA_DIR}/Materials/UI/Gesture
     ${TALVEK_DATA_DIR}/Textures/UI)
set(gesture_settings ${CMAKE_CURRENT_SOURCE_DIR}/Murnwel/Settings.mwv)
set(gesture_outputs ${TALVEK_DATA_DIR}/Murnwel/Settings.mwv)
add_custom_command(OUTPUT ${TALVEK_DATA_DIR}/Murnwel/Settings.mwv
  COMMAND ${CMAKE_COMMAND} -E copy ${gesture_settings} ${TALVEK_DATA_DIR}/Murnwel/Settings.mwv
  DEPENDS ${gesture_settings})
file(GLOB gesture_templates CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Murnwel/Templates/*.gesture.yml)
foreach(source ${gesture_templates})
  get_filename_component(file ${source} NAME)
  string(REPLACE ".gesture.yml" ".gst" file "${file}")
  set(output ${TALVEK_DATA_DIR}/Murnwel/Templates/${file})
  add_custom_command(OUTPUT ${output}
    COMMAND talvek-bake gesture ${source} ${output}
    DEPENDS talvek-bake ${source} ${gesture_settings}
    COMMENT "Baking Murnwel/Templates/${file}")
  list(APPEND gesture_outputs ${output})
endforeach()
foreach(kind "Materials/UI|mat.yml|material|.mat.bin" "Materials/UI/Gesture|mat.yml|material|.mat.bin"
             "Textures/UI|tex.yml|texture|.dds")
  string(REPLACE "|" ";" fields "${kind}")
  list(GET fields 0 folder)
  list(GET fields 1 suffix)
  list(GET fields 2 baker)
  list(GET fields 3 extension)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.${suffix})
  foreach(source ${sources})
    get_filename_component(file ${source} NAME)
    string(REPLACE ".${suffix}" "${extension}" file "${file}")
    set(output ${TALVEK_DATA_DIR}/${folder}/${file})
    add_custom_command(OUTPUT ${output}
      COMMAND talvek-bake ${baker} ${source} ${output}
      DEPENDS talvek-bake ${source}
      COMMENT "Baking ${folder}/${file}")
    list(APPEND gesture_outputs ${output})
  endforeach()
endforeach()
add_custom_target(GestureData DEPENDS ${gesture_outputs})
add_dependencies(GameData GestureData)
