find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Concurrent Core5Compat Test LinguistTools)
find_package(OpenCV 4 REQUIRED COMPONENTS core imgproc photo dnn xphoto)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
# The thread-safe LibRaw: several threads decode camera RAW files at once.
pkg_check_modules(LIBRAW REQUIRED IMPORTED_TARGET libraw_r)
# The decoding worker reads camera RAW previews with libjpeg as Qt's JPEG reader does.
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)
# The HEIF plug-in decodes HEVC pictures with libde265 itself (imageplugins/heifhevcdecoder.cpp).
pkg_check_modules(DE265 REQUIRED IMPORTED_TARGET libde265)
pkg_check_modules(AVIF REQUIRED IMPORTED_TARGET libavif)
# The decoding worker's system-call filter (imageplugins/decoding/workerprocess.cpp).
pkg_check_modules(SECCOMP REQUIRED IMPORTED_TARGET libseccomp)
pkg_check_modules(EXIV2 REQUIRED IMPORTED_TARGET exiv2)
# dlib 19.24: the face kit's detector and landmark predictor (fk_dlib.cpp only).
find_package(dlib 19.24 REQUIRED)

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

find_package(Threads REQUIRED)

# Adds a static library from the sources of the calling folder (and of the listed
# subfolders); a folder without sources yet gives an interface library, so that
# dependents can name it.
# glossmere_add_library(<name> [SUBDIRS <folders...>] [LIBS <targets...>] [PCH <sets...>])
# PCH names the precompiled header sets of cmake/Precompiled.cmake.
function(glossmere_add_library name)
  cmake_parse_arguments(ARG "" "" "SUBDIRS;LIBS;PCH" ${ARGN})
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(sub IN LISTS ARG_SUBDIRS)
    list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${sub})
  endforeach()
  set(sources)
  set(compiled)
  foreach(dir IN LISTS dirs)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    # A program's entry point belongs to its executable, never to the library.
    list(FILTER found EXCLUDE REGEX "/main\\.cpp$")
    file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h ${dir}/*.ui)
    list(APPEND compiled ${found})
    list(APPEND sources ${found} ${headers})
  endforeach()
  if(compiled)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${dirs})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    glossmere_precompile(${name} ${ARG_PCH})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${dirs})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
endfunction()
