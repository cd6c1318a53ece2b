# Pictures with words: menu buttons in their three looks and the panels, pages, sheets,
# banners and prompts of the screens, drawn in the glyphs of the baked "Fonts/UI.sft".
# Buttons: each entry of ui_buttons (name|text|width|height) becomes Textures/UI/Buttons/
# <name><look>.dds and Materials/UI/Buttons/<name><look>.mat.bin for the looks Normal, Lit and
# Pressed, from the sources Textures/UI/Button.tex.yml.in and Materials/UI/Picture.mat.yml.in.
# Pictures: every Textures/UI/Words/<name>.tex.yml becomes Textures/UI/Words/<name>.dds with
# the material Materials/UI/Words/<name>.mat.bin.
set(ui_buttons
  "Start|Start|128|32" "Continue|Continue|128|32" "Options|Options|128|32" "HowToPlay|How to play|128|32"
  "Credits|Credits|128|32" "Quit|Quit|128|32" "Resume|Resume|128|32" "Restart|Restart|128|32"
  "Back|Back|128|32" "Apply|Apply|96|26" "Yes|Yes|90|32" "No|No|90|32" "Previous|<|32|32" "Next|>|32|32" "Tick|X|32|32")
# look|face colour|text colour
set(ui_button_looks
  "Normal|70, 78, 110, 255|236, 236, 244, 255"
  "Lit|235, 190, 90, 255|40, 28, 10, 255"
  "Pressed|255, 250, 235, 255|60, 40, 20, 255")
set(ui_fonts ${TALVEK_DATA_DIR}/Fonts/UI.sft ${TALVEK_DATA_DIR}/Fonts/UI0.dds)
set(ui_generated ${CMAKE_CURRENT_BINARY_DIR}/ui-words)
file(MAKE_DIRECTORY ${TALVEK_DATA_DIR}/Textures/UI/Buttons ${TALVEK_DATA_DIR}/Materials/UI/Buttons
     ${TALVEK_DATA_DIR}/Textures/UI/Words ${TALVEK_DATA_DIR}/Materials/UI/Words ${ui_generated})
set(ui_word_outputs)

# Bakes a picture source into Textures/UI/<folder>/<name>.dds and its material.
function(ui_bake_picture source folder name)
  set(texture Textures/UI/${folder}/${name}.dds)
  set(material_source ${ui_generated}/${folder}-${name}.mat.yml)
  set(TEXTURE ${texture})
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/Materials/UI/Picture.mat.yml.in ${material_source} @ONLY)
  add_custom_command(OUTPUT ${TALVEK_DATA_DIR}/${texture}
    COMMAND talvek-bake texture ${source} ${TALVEK_DATA_DIR}/${texture} ${TALVEK_DATA_DIR}
    DEPENDS talvek-bake ${source} ${ui_fonts}
    COMMENT "Baking ${texture}")
  add_custom_command(OUTPUT ${TALVEK_DATA_DIR}/Materials/UI/${folder}/${name}.mat.bin
    COMMAND talvek-bake material ${material_source} ${TALVEK_DATA_DIR}/Materials/UI/${folder}/${name}.mat.bin
    DEPENDS talvek-bake ${material_source}
    COMMENT "Baking Materials/UI/${folder}/${name}.mat.bin")
  set(ui_word_outputs ${ui_word_outputs} ${TALVEK_DATA_DIR}/${texture}
      ${TALVEK_DATA_DIR}/Materials/UI/${folder}/${name}.mat.bin PARENT_SCOPE)
endfunction()

foreach(button ${ui_buttons})
  string(REPLACE "|" ";" fields "${button}")
  list(GET fields 0 name)
  list(GET fields 1 TEXT)
  list(GET fields 2 WIDTH)
  list(GET fields 3 HEIGHT)
  foreach(look ${ui_button_looks})
    string(REPLACE "|" ";" parts "${look}")
    list(GET parts 0 LOOK)
    list(GET parts 1 FACE)
    list(GET parts 2 INK)
    set(source ${ui_generated}/Button-${name}${LOOK}.tex.yml)
    configure_file(${CMAKE_CURRENT_SOURCE_DIR}/Textures/UI/Button.tex.yml.in ${source} @ONLY)
    ui_bake_picture(${source} Buttons ${name}${LOOK})
  endforeach()
endforeach()

file(GLOB ui_pictures CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Textures/UI/Words/*.tex.yml)
foreach(source ${ui_pictures})
  get_filename_component(file ${source} NAME)
  string(REPLACE ".tex.yml" "" name "${file}")
  ui_bake_picture(${source} Words ${name})
endforeach()
add_custom_target(UIWordData DEPENDS ${ui_word_outputs})
add_dependencies(GameData UIWordData)
