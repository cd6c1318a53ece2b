# Shader programs, materials, models (".chr.yml": characters), anim trees, textures and sounds: every "<name>.<kind>.yml"
# source under Shaders/, Materials/, Models/, AnimTrees/, Textures/, Sounds/, Music/ and Videos/ is baked by talvek-bake
# into the same folder of the data directory; PNG images under Textures/ become DDS files; the GLSL files beside
# the shader sources are copied as they are.
set(resource_kinds
  "Shaders|sdr.yml|shader|.sdr.bin"
  "Materials|mat.yml|material|.mat.bin"
  "Models|sbm.yml|model|.sbm"
  "Models|chr.yml|character|.sbm"
  "AnimTrees|atr.yml|animtree|.atr.bin"
  "Textures|tex.yml|texture|.dds"
  "Sounds|snd.yml|sound|.wav"
  "Music|mus.yml|sound|.ogg"
  # The deferred lighting's programs, its pass, light, shadow and effect materials and its
  # light volume models.
  "Shaders/Deferred|sdr.yml|shader|.sdr.bin"
  "Materials/Compositors|mat.yml|material|.mat.bin"
  "Materials/Lights|mat.yml|material|.mat.bin"
  "Materials/Shadows|mat.yml|material|.mat.bin"
  "Materials/Effects|mat.yml|material|.mat.bin"
  # The bosses' own materials.
  "Materials/Monsters/Boss|mat.yml|material|.mat.bin"
  # Particle materials with samplers their systems bind (the spirit cursor's smoke).
  "Materials/Particles|mat.yml|material|.mat.bin"
  "Models/Lights|sbm.yml|model|.sbm"
  # The post passes' programs (their materials sit beside the lighting pass's).
  "Shaders/Compositors|sdr.yml|shader|.sdr.bin"
  "Videos|vid.yml|video|.mkv")
set(resource_outputs)
foreach(kind ${resource_kinds})
  string(REPLACE "|" ";" fields "${kind}")
  list(GET fields 0 folder)
  list(GET fields 1 suffix)
  list(GET fields 2 baker)
  list(GET fields 3 extension)
  file(MAKE_DIRECTORY ${TALVEK_DATA_DIR}/${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.${suffix})
  foreach(source ${sources})
    get_filename_component(file ${source} NAME)
    string(REPLACE ".${suffix}" "${extension}" file "${file}")
    set(output ${TALVEK_DATA_DIR}/${folder}/${file})
    add_custom_command(OUTPUT ${output}
      COMMAND talvek-bake ${baker} ${source} ${output}
      DEPENDS talvek-bake ${source}
      COMMENT "Baking ${folder}/${file}")
    list(APPEND resource_outputs ${output})
  endforeach()
endforeach()
# Image files under Textures/ become DDS files of the same name.
file(GLOB image_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Textures/*.png)
foreach(source ${image_sources})
  get_filename_component(name ${source} NAME_WE)
  set(output ${TALVEK_DATA_DIR}/Textures/${name}.dds)
  add_custom_command(OUTPUT ${output}
    COMMAND talvek-bake texture ${source} ${output}
    DEPENDS talvek-bake ${source}
    COMMENT "Baking Textures/${name}.dds")
  list(APPEND resource_outputs ${output})
endforeach()
file(GLOB shader_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Shaders/*.vs ${CMAKE_CURRENT_SOURCE_DIR}/Shaders/*.fs
     ${CMAKE_CURRENT_SOURCE_DIR}/Shaders/Deferred/*.vs ${CMAKE_CURRENT_SOURCE_DIR}/Shaders/Deferred/*.fs
     ${CMAKE_CURRENT_SOURCE_DIR}/Shaders/Compositors/*.vs ${CMAKE_CURRENT_SOURCE_DIR}/Shaders/Compositors/*.fs)
foreach(source ${shader_sources})
  file(RELATIVE_PATH file ${CMAKE_CURRENT_SOURCE_DIR} ${source})
  set(output ${TALVEK_DATA_DIR}/${file})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${output}
    DEPENDS ${source})
  list(APPEND resource_outputs ${output})
endforeach()
add_custom_target(ResourceData DEPENDS ${resource_outputs})
add_dependencies(GameData ResourceData)
