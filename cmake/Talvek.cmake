# Shared build settings: warnings, sanitizers and the source globbing that every
# library, tool and test target uses.

# -Wshadow=local rather than all of -Wshadow: the math types and plain records name their
# constructor parameters after the members they set (Vector3(float x, ...) : x(x)), which the
# full warning reports; a local hiding another local or a parameter is still caught.
set(TALVEK_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wshadow=local
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Woverloaded-virtual>)
option(TALVEK_WERROR "Treat warnings in our own code as errors" OFF)
if(TALVEK_WERROR)
  list(APPEND TALVEK_WARNINGS -Werror)
endif()

# Debug sections are compressed where the toolchain can: a clean clone builds three trees
# (normal, AddressSanitizer, ThreadSanitizer) and their debug information is most of the disk
# they take.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -gz)
set(CMAKE_REQUIRED_LINK_OPTIONS -gz)
check_cxx_source_compiles("int main() { return 0; }" TALVEK_HAS_COMPRESSED_DEBUG)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(TALVEK_HAS_COMPRESSED_DEBUG)
  add_compile_options(-gz)
  add_link_options(-gz)
endif()

set(TALVEK_SANITIZER_FLAGS "")
if(TALVEK_SANITIZE)
  set(TALVEK_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${TALVEK_SANITIZER_FLAGS})
  add_link_options(${TALVEK_SANITIZER_FLAGS})
  # The instrumentation hides from GCC's flow analysis that a value is set (seen inside the
  # standard library's regex at -O1); the normal build keeps the warning.
  list(APPEND TALVEK_WARNINGS -Wno-maybe-uninitialized)
endif()
# ThreadSanitizer cannot be combined with AddressSanitizer: a build of its own.
if(TALVEK_TSAN)
  if(TALVEK_SANITIZE)
    message(FATAL_ERROR "TALVEK_TSAN and TALVEK_SANITIZE exclude each other: configure separate builds")
  endif()
  set(TALVEK_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${TALVEK_SANITIZER_FLAGS})
  add_link_options(${TALVEK_SANITIZER_FLAGS})
endif()

# Applies the project's warnings and include root to one of our own targets.
function(talvek_target_defaults target)
  target_compile_options(${target} PRIVATE ${TALVEK_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# Collects the C++ sources under a directory (recursively), sorted for stable builds.
function(talvek_glob_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  list(SORT found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# A static library of all sources under a directory; an interface library while
# the directory has no sources yet, so that targets can already link it.
function(talvek_static_library target dir)
  talvek_glob_sources(sources ${dir})
  if(sources)
    add_library(${target} STATIC ${sources})
    talvek_target_defaults(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
  endif()
endfunction()

# Links a library target publicly whether it is a static or an interface library.
function(talvek_link target)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${target} INTERFACE ${ARGN})
  else()
    target_link_libraries(${target} PUBLIC ${ARGN})
  endif()
endfunction()
