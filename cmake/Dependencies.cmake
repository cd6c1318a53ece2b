# The Debian packages the engine, game, tools and tests link against.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SDL2 REQUIRED)
find_package(OpenAL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(jsoncpp REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)

pkg_check_modules(YAML REQUIRED IMPORTED_TARGET yaml-0.1)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)

find_path(PHYSFS_INCLUDE_DIR physfs.h REQUIRED)
find_library(PHYSFS_LIBRARY physfs REQUIRED)
add_library(PhysFS::PhysFS UNKNOWN IMPORTED)
set_target_properties(PhysFS::PhysFS PROPERTIES
  IMPORTED_LOCATION ${PHYSFS_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${PHYSFS_INCLUDE_DIR})

find_path(FREEIMAGE_INCLUDE_DIR FreeImage.h REQUIRED)
find_library(FREEIMAGE_LIBRARY freeimage REQUIRED)
add_library(FreeImage::FreeImage UNKNOWN IMPORTED)
set_target_properties(FreeImage::FreeImage PROPERTIES
  IMPORTED_LOCATION ${FREEIMAGE_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${FREEIMAGE_INCLUDE_DIR})

if(TARGET SDL2::SDL2)
  set(TALVEK_SDL2 SDL2::SDL2)
else()
  set(TALVEK_SDL2 ${SDL2_LIBRARIES})
  include_directories(${SDL2_INCLUDE_DIRS})
endif()

if(TARGET OpenAL::OpenAL)
  set(TALVEK_OPENAL OpenAL::OpenAL)
else()
  add_library(TalvekOpenAL INTERFACE)
  target_include_directories(TalvekOpenAL INTERFACE ${OPENAL_INCLUDE_DIR})
  target_link_libraries(TalvekOpenAL INTERFACE ${OPENAL_LIBRARY})
  set(TALVEK_OPENAL TalvekOpenAL)
endif()
