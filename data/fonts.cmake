# Fonts: every "<name>.font.yml" under Fonts/ is baked by talvek-fontbake from a face of the
# system's DejaVu fonts into Fonts/<name>.sft, its page texture and its page material.
find_path(TALVEK_FONT_FACES DejaVuSansMono.ttf PATHS /usr/share/fonts/truetype/dejavu REQUIRED NO_DEFAULT_PATH)
file(MAKE_DIRECTORY ${TALVEK_DATA_DIR}/Fonts)
file(GLOB font_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Fonts/*.font.yml)
set(font_outputs)
foreach(source ${font_sources})
  get_filename_component(file ${source} NAME)
  string(REPLACE ".font.yml" "" name "${file}")
  set(outputs ${TALVEK_DATA_DIR}/Fonts/${name}.sft ${TALVEK_DATA_DIR}/Fonts/${name}0.dds
              ${TALVEK_DATA_DIR}/Fonts/${name}0.mat.bin)
  add_custom_command(OUTPUT ${outputs}
    COMMAND talvek-fontbake ${source} ${TALVEK_FONT_FACES} ${TALVEK_DATA_DIR} Fonts/${name}
    DEPENDS talvek-fontbake ${source}
    COMMENT "Baking Fonts/${name}.sft")
  list(APPEND font_outputs ${outputs})
endforeach()
add_custom_target(FontData DEPENDS ${font_outputs})
add_dependencies(GameData FontData)
