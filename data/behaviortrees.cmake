# Behaviour trees: every data/BehaviorTrees/*.yml is read as text when a behaviour-tree
# component is initialised, so each is copied unchanged to BehaviorTrees/<name>.yml.
file(MAKE_DIRECTORY ${TALVEK_DATA_DIR}/BehaviorTrees)
file(GLOB tree_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/BehaviorTrees/*.yml)
set(tree_outputs)
foreach(source ${tree_sources})
  get_filename_component(file ${source} NAME)
  set(output ${TALVEK_DATA_DIR}/BehaviorTrees/${file})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${output}
    DEPENDS ${source}
    COMMENT "Copying BehaviorTrees/${file}"
    VERBATIM)
  list(APPEND tree_outputs ${output})
endforeach()
if(tree_outputs)
  add_custom_target(BehaviorTreeData DEPENDS ${tree_outputs})
  add_dependencies(GameData BehaviorTreeData)
endif()
