#!/usr/bin/env bash
# Installed like any Debian tool: a Release build installed with DESTDIR runs
# end to end against Dire Wolf from a station folder elsewhere, with nothing
# of the build on any path; the .deb carries everything and its extracted
# velmo runs; the man pages render without warnings.
SOURCE=$1
BIN=$SOURCE/none   # nothing of a build folder is used below
source "$(dirname "$0")/lib.sh"
chmod 755 "$WORK"

build=$WORK/build
cmake -S "$SOURCE" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
expect_eq "Release build" 0 $?

# Install into a staging folder.
stage=$WORK/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
expect_eq "cmake --install with DESTDIR" 0 $?
for f in bin/velmo bin/ordwin bin/velmod lib/libagwdll32.so share/man/man1/velmo.1.gz share/man/man1/ordwin.1.gz \
  share/man/man8/velmod.8.gz lib/systemd/system/velmod.service share/applications/ordwin.desktop \
  share/velmo/example-station/rcommand/rcsetup.txt share/velmo/example-station/rcommand/Rcommand.txt \
  share/velmo/example-station/stations.txt; do
  [[ -e "$stage/usr/$f" ]] || fail "not installed: /usr/$f"
done
expect_eq "the library is on no system path" "" "$(ldconfig -p | grep agwdll32)"

# The installed programs, used from a station folder elsewhere.
inst=$stage/usr/bin
station=$WORK/station
cp -r "$stage/usr/share/velmo/example-station" "$station"
(cd "$station" && env -u LD_LIBRARY_PATH PATH=/usr/bin:/bin "$inst/ordwin" -o rcommand/qth.dat stations.txt)
expect_eq "installed ordwin -o rcommand/qth.dat" 984 "$(stat -c %s "$station/rcommand/qth.dat")"
printf 'N0ABC-7\r\nq\r\n\r\n\r\n' >"$station/rcommand/Rcommand.txt"
port=$(free_port)
dw_start "$WORK/dw" "$port"
(cd "$station" && env -u LD_LIBRARY_PATH PATH=/usr/bin:/bin AGWPE_PORT=$port VELMO_START_DELAY_MS=0 \
  VELMO_RESEND_DELAY_MS=1000 "$inst/velmo" n0kb >"$WORK/out" 2>"$WORK/err" </dev/null)
expect_eq "installed velmo completes" "0:" "$?:$(cat "$WORK/err")"
wait_for_transmissions "$WORK/dw" 2
dw_stop
expect_eq "its answer went on the air twice" 2 \
  "$(on_air "$WORK/dw" | grep -c '^N0CALL-10>APRS,WIDE2-2::N0ABC-7  :N0KB-Karl-Aalborg{[0-9]*$')"

(cd "$station" && AGWPE_PORT=$port timeout -s TERM 2 "$inst/velmod" 2>"$WORK/err")
expect_match "installed velmod finds the installed velmo and runs" 'engine not reachable' "$(cat "$WORK/err")"

# An installed ordwin cannot write its own folder: it says so and suggests -o.
as_other_user() { if [[ $(id -u) == 0 ]]; then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi; }
chmod 755 "$station" && chmod 644 "$station/stations.txt"
as_other_user "$inst/ordwin" "$station/stations.txt" 2>"$WORK/err"
expect_eq "read-only program folder: failure" 1 $?
expect_match "read-only program folder: use -o" 'use -o OUTPUT' "$(cat "$WORK/err")"

# The Debian package.
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/velmo_*.deb)
info=$(dpkg-deb --info "$deb")
expect_match "package dependencies found from the libraries" 'Depends: .*libc6.*libstdc\+\+6' "$info"
expect_match "section" 'Section: hamradio' "$info"
contents=$(dpkg-deb --contents "$deb")
for f in usr/bin/velmo usr/bin/ordwin usr/bin/velmod usr/lib/libagwdll32.so usr/share/man/man1/velmo.1.gz \
  usr/share/man/man8/velmod.8.gz usr/lib/systemd/system/velmod.service usr/share/velmo/example-station/stations.txt; do
  grep -q " \./$f\$" <<<"$contents" || fail "not in the package: $f"
done
if command -v lintian >/dev/null; then
  lintian --no-tag-display-limit "$deb" >"$WORK/lintian" 2>&1
  expect_eq "lintian finds no errors" "" "$(grep '^E:' "$WORK/lintian")"
fi
dpkg -x "$deb" "$WORK/extracted"
(cd "$station" && env -u LD_LIBRARY_PATH AGWPE_PORT=$port VELMO_START_DELAY_MS=0 VELMO_RESEND_DELAY_MS=0 \
  "$WORK/extracted/usr/bin/velmo" n0ms >"$WORK/out" 2>"$WORK/err" </dev/null)
expect_eq "the extracted velmo runs" "0:N0MS-Marie-Kongens Lyngby" "$?:$(tail -n 1 "$WORK/out")"
expect_match "and loads its library (no engine there)" 'cannot connect to 127.0.0.1' "$(cat "$WORK/err")"

for page in "$SOURCE"/packaging/man/*.[18]; do
  expect_eq "$(basename "$page") renders without warnings" "" "$(groff -ww -z -man "$page" 2>&1; LC_ALL=C.UTF-8 man -l "$page" 2>&1 >/dev/null)"
done
finish
