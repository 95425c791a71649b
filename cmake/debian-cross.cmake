# Cross-compiling for another Debian architecture with Debian's cross
# toolchain and that architecture's multiarch libraries (dpkg
# --add-architecture). Set VELMO_CROSS_TRIPLET (aarch64-linux-gnu,
# arm-linux-gnueabihf) on the command line; scripts/package does.
set(CMAKE_SYSTEM_NAME Linux)
# try_compile's projects get it too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMO_CROSS_TRIPLET)
if(NOT VELMO_CROSS_TRIPLET)
  message(FATAL_ERROR "set VELMO_CROSS_TRIPLET, e.g. -DVELMO_CROSS_TRIPLET=aarch64-linux-gnu")
endif()
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${VELMO_CROSS_TRIPLET}")
set(CMAKE_C_COMPILER ${VELMO_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VELMO_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${VELMO_CROSS_TRIPLET})
# Programs from the build machine, libraries and headers from the target's
# multiarch folders (headers not in them, such as FLTK's, are the same for
# every architecture).
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${VELMO_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
# libcurl: its library the target's (libcurl4, libcurl4t64), its headers
# the build machine's, the same for every architecture (curl/system.h tells
# the target by the compiler's own macros). The target's -dev package
# cannot stand beside the build machine's on every release, and the build
# machine's headers folder holds its C library's too: its curl headers are
# seen alone, through a folder of the build's own.
if(NOT CURL_LIBRARY)
  set(CURL_LIBRARY /usr/lib/${VELMO_CROSS_TRIPLET}/libcurl.so.4 CACHE FILEPATH "")
endif()
if(NOT CURL_INCLUDE_DIR)
  execute_process(COMMAND gcc -dumpmachine OUTPUT_VARIABLE velmo_build_triplet OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/curl-headers)
  file(CREATE_LINK /usr/include/${velmo_build_triplet}/curl ${CMAKE_BINARY_DIR}/curl-headers/curl SYMBOLIC)
  set(CURL_INCLUDE_DIR ${CMAKE_BINARY_DIR}/curl-headers CACHE PATH "")
endif()
# Programs built for the target run under qemu-user where the build runs
# them (the test list of a test program).
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR})
endif()
