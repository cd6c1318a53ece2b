# Concepts and worlds: entitybake compiles the concept sources of data/entities into
# Data/Concepts/*.bin with the index Data/edb.yml, and each world source of
# data/entities/Worlds into Data/Worlds/<name>.wld.bin.
set(entity_sources ${CMAKE_CURRENT_SOURCE_DIR}/entities)
file(GLOB entity_concepts CONFIGURE_DEPENDS ${entity_sources}/*.yml)
file(GLOB entity_worlds CONFIGURE_DEPENDS ${entity_sources}/Worlds/*.yml)

set(baked_concepts)
foreach(source ${entity_concepts})
  get_filename_component(name ${source} NAME_WE)
  if(NOT name STREQUAL "edb")
    list(APPEND baked_concepts ${TALVEK_DATA_DIR}/Data/Concepts/${name}.bin)
  endif()
endforeach()

add_custom_command(
  OUTPUT ${TALVEK_DATA_DIR}/Data/edb.yml
  BYPRODUCTS ${baked_concepts}
  COMMAND entitybake concepts ${entity_sources} ${TALVEK_DATA_DIR}
  WORKING_DIRECTORY ${entity_sources}
  DEPENDS entitybake ${entity_concepts}
  COMMENT "Baking concepts into ${TALVEK_DATA_DIR}/Data"
  VERBATIM)
set(baked_entities ${TALVEK_DATA_DIR}/Data/edb.yml)

foreach(source ${entity_worlds})
  get_filename_component(name ${source} NAME_WE)
  set(world ${TALVEK_DATA_DIR}/Data/Worlds/${name}.wld.bin)
  add_custom_command(
    OUTPUT ${world}
    COMMAND entitybake world ${entity_sources} Worlds/${name}.yml ${world}
    WORKING_DIRECTORY ${entity_sources}
    DEPENDS entitybake ${source} ${entity_concepts}
    COMMENT "Baking world ${name}"
    VERBATIM)
  list(APPEND baked_entities ${world})
endforeach()

add_custom_target(BakeEntities DEPENDS ${baked_entities})
add_dependencies(GameData BakeEntities)
