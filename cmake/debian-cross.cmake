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
# Programs built for the target run under qemu-user where the build runs
# them (the test list of a test program).
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR})
endif()
