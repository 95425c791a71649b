#!/usr/bin/env bash
# cmake names the Debian package to install for each library or header the
# build needs and cannot find, at configure time, before any compiling: on
# a system root (CMAKE_FIND_ROOT_PATH) that holds only some of them, the
# first missing one is named with its package.
# Usage: build_dependencies_test.sh SOURCE_DIR
SOURCE=$1
BIN=/nonexistent
source "$(dirname "$0")/lib.sh"
triplet=$(gcc -dumpmachine)

# configure_on ROOT: cmake's configuration with only ROOT's headers and libraries.
configure_on() {
  cmake -S "$SOURCE" -B "$WORK/build-$(basename "$1")" -DVELMO_TESTS=OFF -DVELMO_WINDOWS="${2:-AUTO}" \
    -DCMAKE_FIND_ROOT_PATH="$1" -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
    -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY 2>&1
}
# give ROOT FILE...: the machine's own files, in ROOT.
give() {
  local root=$1 f
  shift
  for f in "$@"; do mkdir -p "$root$(dirname "$f")" && ln -s "$f" "$root$f"; done
}

out=$(configure_on "$WORK/empty")
expect_match "nothing there: the first library is named with its package" \
  'csv\.h was not found.*the package libcsv-dev: sudo apt install libcsv-dev' "$(tr '\n' ' ' <<<"$out")"
# minizip there but not zlib's header, which minizip's includes: zlib1g-dev.
root=$WORK/no-zlib
give "$root" /usr/include/csv.h /usr/include/minizip/unzip.h /usr/lib/"$triplet"/libcsv.so /usr/lib/"$triplet"/libminizip.so
out=$(configure_on "$root")
expect_match "minizip without zlib's header: zlib1g-dev named" \
  "zlib's header zlib\.h.*the package zlib1g-dev" "$(tr '\n' ' ' <<<"$out")"
expect_eq "said before any compiling (no build files made)" "" "$(ls "$WORK/build-no-zlib"/Makefile 2>/dev/null)"
# zlib there, libcurl not: libcurl4-openssl-dev.
give "$root" /usr/include/zlib.h /usr/include/zconf.h /usr/lib/"$triplet"/libz.so
out=$(configure_on "$root")
expect_match "without libcurl: libcurl4-openssl-dev named" 'the package libcurl4-openssl-dev' "$(tr '\n' ' ' <<<"$out")"
# Every library there, the windows asked for but FLTK missing: named too.
give "$root" /usr/include/"$triplet"/curl /usr/lib/"$triplet"/libcurl.so
out=$(configure_on "$root" ON)
expect_match "windows required without FLTK: libfltk1.3-dev named" 'the package libfltk1\.3-dev' "$(tr '\n' ' ' <<<"$out")"
out=$(configure_on "$root" AUTO)
expect_match "windows left out when FLTK is not there, the packages named" \
  'built without the desktop windows module' "$(tr '\n' ' ' <<<"$out")"
finish
