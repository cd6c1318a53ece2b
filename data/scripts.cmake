# Level and entity scripts: every data/scripts/**/*.nut is compiled by sqc into the
# compiled-closure stream ${TALVEK_DATA_DIR}/scripts/<same path>.cnut that script
# components name in their "FileName".
file(GLOB_RECURSE script_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scripts/*.nut)
set(script_outputs "")
foreach(source ${script_sources})
  file(RELATIVE_PATH relative ${CMAKE_CURRENT_SOURCE_DIR}/scripts ${source})
  string(REGEX REPLACE "\\.nut$" ".cnut" relative ${relative})
  set(output ${TALVEK_DATA_DIR}/scripts/${relative})
  get_filename_component(output_dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND sqc ${source} -o ${output}
    DEPENDS sqc ${source}
    COMMENT "Compiling script ${relative}")
  list(APPEND script_outputs ${output})
endforeach()
if(script_outputs)
  add_custom_target(GameScripts DEPENDS ${script_outputs})
  add_dependencies(GameData GameScripts)
endif()
