# Every library the build uses, looked up once, here, at configure time.
# A missing one stops cmake with the Debian package that holds it, instead
# of a compiler error in the middle of the build.
include(CheckIncludeFileCXX)

# velmo_missing(WHAT PACKAGE): stops the configuration, naming the package.
function(velmo_missing what package)
  message(FATAL_ERROR "${what} was not found. On Debian and Raspberry Pi OS it comes with the package ${package}: "
                      "sudo apt install ${package}  (scripts/install-packages installs every package the build names)")
endfunction()

# velmo_find_library(PREFIX HEADER LIBRARY PACKAGE [SUFFIX]): PREFIX_INCLUDE_DIR
# and PREFIX_LIBRARY for a library and its header, or the package named.
macro(velmo_find_library prefix header library package)
  find_path(${prefix}_INCLUDE_DIR ${header} PATH_SUFFIXES ${ARGN})
  find_library(${prefix}_LIBRARY ${library})
  if(NOT ${prefix}_INCLUDE_DIR)
    velmo_missing("The header ${header}" ${package})
  endif()
  if(NOT ${prefix}_LIBRARY)
    velmo_missing("The library lib${library}" ${package})
  endif()
endmacro()

find_package(Threads REQUIRED)

# libcsv reads the delimited lists ordwin imports.
velmo_find_library(CSV csv.h csv libcsv-dev)
# minizip reads the zip files the licensing authorities publish their lists
# in. Its header includes zlib's, which Debian's libminizip-dev does not
# bring with it on every release.
velmo_find_library(MINIZIP unzip.h minizip libminizip-dev minizip)
find_package(ZLIB QUIET)
if(NOT ZLIB_FOUND)
  velmo_missing("zlib's header zlib.h (which minizip's unzip.h includes)" zlib1g-dev)
endif()
# libcurl fetches the national lists where their authorities publish them
# (ordwin --fetch), over HTTPS.
find_package(CURL QUIET)
if(NOT CURL_FOUND)
  velmo_missing("libcurl (for ordwin --fetch)" libcurl4-openssl-dev)
endif()

# The desktop windows (FLTK on X11), built as a module of their own that
# the programs load when a display is there: the station's programs link
# neither. AUTO builds them when both are found; ON requires them.
set(VELMO_WINDOWS AUTO CACHE STRING "Build the desktop windows module: AUTO, ON or OFF")
set_property(CACHE VELMO_WINDOWS PROPERTY STRINGS AUTO ON OFF)
set(VELMO_BUILD_WINDOWS OFF)
if(NOT VELMO_WINDOWS STREQUAL "OFF")
  # (Debian's FLTK CMake package wants the fluid designer installed too, so
  # the library is looked up directly.)
  find_library(FLTK_LIBRARY fltk)
  find_path(FLTK_INCLUDE FL/Fl.H)
  find_package(X11 QUIET)
  if(FLTK_LIBRARY AND FLTK_INCLUDE AND X11_FOUND)
    set(VELMO_BUILD_WINDOWS ON)
  elseif(VELMO_WINDOWS STREQUAL "ON")
    if(NOT FLTK_LIBRARY OR NOT FLTK_INCLUDE)
      velmo_missing("FLTK (the desktop windows' toolkit)" libfltk1.3-dev)
    endif()
    velmo_missing("Xlib (the desktop windows' display)" libx11-dev)
  else()
    message(STATUS "Windows: FLTK or Xlib not found (libfltk1.3-dev, libx11-dev): the programs are built without "
                   "the desktop windows module")
  endif()
endif()

if(VELMO_TESTS)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    velmo_missing("GoogleTest (for the tests)" "libgtest-dev libgmock-dev")
  endif()
endif()
if(VELMO_BENCHMARKS)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    velmo_missing("Google Benchmark (for the benchmarks)" libbenchmark-dev)
  endif()
endif()
