find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Concurrent Core5Compat Test LinguistTools)
find_package(OpenCV 4 REQUIRED COMPONENTS core imgproc photo dnn xphoto)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)

# libyuv ships no pkg-config file.
find_library(YUV_LIBRARY NAMES yuv REQUIRED)
find_path(YUV_INCLUDE_DIR NAMES libyuv.h REQUIRED)
add_library(yuv::yuv UNKNOWN IMPORTED)
set_target_properties(yuv::yuv PROPERTIES
  IMPORTED_LOCATION ${YUV_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${YUV_INCLUDE_DIR})

add_library(opencv::opencv INTERFACE IMPORTED)
target_include_directories(opencv::opencv INTERFACE ${OpenCV_INCLUDE_DIRS})
target_link_libraries(opencv::opencv INTERFACE ${OpenCV_LIBS})

# Adds a static library from every source in the calling folder.
# glossmere_add_library(<name> [LIBS <targets...>])
function(glossmere_add_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c
    ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()
