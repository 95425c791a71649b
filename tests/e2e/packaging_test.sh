#!/usr/bin/env bash
# Installed like any Debian tool: a Release build installed with DESTDIR runs
# end to end against Dire Wolf from a station folder elsewhere, with nothing
# of the build on any path; the .deb is lintian-clean and carries the service's
# station layout, which, applied to a staging root, runs velmod as the velmo
# user against Dire Wolf; the man pages render without warnings. Nothing is
# installed on the machine itself.
SOURCE=$1
SEND_AUDIO=$2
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
for f in bin/velmo bin/ordwin bin/velmod lib/velmo/libagwdll32.so share/man/man1/velmo.1.gz share/man/man1/ordwin.1.gz \
  share/man/man8/velmod.8.gz lib/systemd/system/velmod.service share/applications/ordwin.desktop \
  share/velmo/example-station/rcommand/rcsetup.txt share/velmo/example-station/rcommand/Rcommand.txt \
  share/velmo/example-station/stations.txt share/velmo/clients.txt; do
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
  "$(on_air "$WORK/dw" | grep -c '^N0CALL-10>APZVLM,WIDE2-2::N0ABC-7  :N0KB-Karl-Aalborg{[0-9]*$')"

(cd "$station" && AGWPE_PORT=$port timeout -s TERM 2 "$inst/velmod" 2>"$WORK/err")
expect_eq "installed velmod with the example's placeholder call sign: refused" 1 $?
expect_match "installed velmod with the example's placeholder: it says which file to edit" \
  'rcsetup.txt: line 1 is still the placeholder call sign N0CALL-10' "$(cat "$WORK/err")"
printf 'OZ9QTH\r\nAPRS,WIDE2-2\r\nOZ1OWN\r\n' >"$station/rcommand/rcsetup.txt"
(cd "$station" && AGWPE_PORT=$port timeout -s TERM 2 "$inst/velmod" 2>"$WORK/err")
expect_match "installed velmod finds the installed velmo and runs" 'engine not reachable' "$(cat "$WORK/err")"

# An installed ordwin cannot write its own folder: it says so and suggests -o.
as_other_user() { if [[ $(id -u) == 0 ]]; then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi; }
chmod 755 "$station" && chmod 644 "$station/stations.txt"
as_other_user "$inst/ordwin" "$station/stations.txt" 2>"$WORK/err"
expect_eq "read-only program folder: failure" 1 $?
expect_match "read-only program folder: use -o" 'use -o OUTPUT' "$(cat "$WORK/err")"

# The Debian packages: the station's, and the desktop windows' beside it.
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/velmo_*.deb)
desktop=$(ls "$build"/velmo-desktop_*.deb)
version=$(dpkg-deb -f "$deb" Version)
info=$(dpkg-deb --info "$deb")
expect_match "package dependencies found from the libraries" 'Depends: .*libc6.*libstdc\+\+6' "$info"
expect_match "the fetch's library and the system's certificates among them" 'Depends: ca-certificates, .*libcurl4' "$info"
expect_match "section" 'Section: hamradio' "$info"
contents=$(dpkg-deb --contents "$deb")
for f in usr/bin/velmo usr/bin/ordwin usr/bin/velmod usr/lib/velmo/libagwdll32.so usr/share/man/man1/velmo.1.gz \
  usr/share/man/man8/velmod.8.gz usr/lib/systemd/system/velmod.service usr/share/velmo/example-station/stations.txt \
  usr/share/velmo/clients.txt usr/lib/systemd/system/velmo-callbook.service usr/lib/systemd/system/velmo-callbook.timer \
  usr/lib/systemd/system/velmo-callbook-fetch.service usr/lib/sysusers.d/velmo.conf usr/lib/tmpfiles.d/velmo.conf etc/velmo/rcsetup.txt etc/velmo/rcsetup.txt.example \
  etc/velmo/velmod.conf \
  usr/share/doc/velmo/changelog.gz; do
  grep -q " \./$f\$" <<<"$contents" || fail "not in the package: $f"
done
# A station without X: no window, no X or FLTK library, in the package or
# among what it depends on; the windows are the desktop package's.
expect_eq "the station's package holds no windows" "" "$(grep -E 'velmo-windows|applications/' <<<"$contents")"
expect_eq "the station's package depends on no X or FLTK library" "" \
  "$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | grep -iE 'fltk|libx|xft|xcb')"
desktop_contents=$(dpkg-deb --contents "$desktop")
for f in usr/lib/velmo/desktop/velmo-windows.so usr/share/applications/ordwin.desktop \
  usr/share/doc/velmo-desktop/copyright usr/share/doc/velmo-desktop/changelog.gz; do
  grep -q " \./$f\$" <<<"$desktop_contents" || fail "not in the desktop package: $f"
done
expect_match "the desktop package depends on the station's of its very version, and on FLTK" \
  "^velmo \\(= $version\\), .*libfltk1\\.3" "$(dpkg-deb -f "$desktop" Depends)"
expect_eq "the link library is in no system library folder" "" "$(grep -E ' \./usr/lib/libagwdll32|ld.so.conf' <<<"$contents")"
expect_eq "the settings, their example and velmod's are configuration files" \
  "/etc/velmo/rcsetup.txt /etc/velmo/rcsetup.txt.example /etc/velmo/velmod.conf" \
  "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles | tr '\n' ' ' | sed 's/ $//')"

dpkg-deb -x "$deb" "$WORK/root"
root=$WORK/root
for program in velmo ordwin velmod; do
  expect_match "$program is stripped" 'stripped$' "$(file -b "$root/usr/bin/$program")"
  expect_eq "$program --version is the package's" "$program $version" "$("$root/usr/bin/$program" --version)"
done
expect_match "the library is stripped" 'stripped$' "$(file -b "$root/usr/lib/velmo/libagwdll32.so")"
lintian --tag-display-limit 0 "$deb" "$desktop" 2>&1 | grep -v 'running with root privileges' >"$WORK/lintian"
expect_eq "lintian: no errors, no warnings in either package" "" "$(grep -E '^[EW]:' "$WORK/lintian")"
# Where the packages put them, velmo finds the windows only when the
# desktop package is there (without a display it says it needs one).
dpkg-deb -x "$desktop" "$WORK/root-desktop"
dpkg-deb -x "$deb" "$WORK/root-desktop"
(cd "$station" && VELMO_UI=window "$root/usr/bin/velmo" n0kb >/dev/null 2>"$WORK/err" </dev/null)
expect_match "the station's velmo without the desktop package: no windows" \
  'VELMO_UI=window, but the desktop windows are not installed \(the package velmo-desktop\)' "$(cat "$WORK/err")"
(cd "$station" && VELMO_UI=window "$WORK/root-desktop/usr/bin/velmo" n0kb >/dev/null 2>"$WORK/err" </dev/null)
expect_match "with it, velmo loads the windows (and here has no display)" \
  'VELMO_UI=window, but no X display can be opened' "$(cat "$WORK/err")"
# The unit, as systemd reads it (its ExecStart pointed at the staged program).
sed "s#/usr/bin/velmod#$root/usr/bin/velmod#" "$root/usr/lib/systemd/system/velmod.service" >"$WORK/velmod.service"
expect_eq "systemd-analyze verify reports nothing" "" "$(systemd-analyze --man=no verify "$WORK/velmod.service" 2>&1)"
# The callbook's weekly compile, its fetch, service and timer, read the same way.
for unit in velmo-callbook.service velmo-callbook-fetch.service; do
  sed "s#/usr/bin/ordwin#$root/usr/bin/ordwin#" "$root/usr/lib/systemd/system/$unit" >"$WORK/$unit"
done
cp "$root/usr/lib/systemd/system/velmo-callbook.timer" "$WORK/velmo-callbook.timer"
expect_eq "systemd-analyze verify: the callbook's services and timer" "" \
  "$(systemd-analyze --man=no verify "$WORK/velmo-callbook.service" "$WORK/velmo-callbook-fetch.service" \
    "$WORK/velmo-callbook.timer" 2>&1)"

# The operator's path, on the staging root: the system user and the station
# folder from the package's own sysusers.d and tmpfiles.d entries.
systemd-sysusers --root="$root" >/dev/null 2>&1
systemd-tmpfiles --create --root="$root" "$root/usr/lib/tmpfiles.d/velmo.conf" >/dev/null 2>&1
uid=$(awk -F: '$1 == "velmo" {print $3}' "$root/etc/passwd")
gid=$(awk -F: '$1 == "velmo" {print $4}' "$root/etc/passwd")
[[ -n "$uid" && "$uid" != 0 ]] && echo "ok: a system user velmo ($uid)" || fail "no system user velmo in the staged root"
expect_match "velmo may open a serial TNC (the group dialout)" '(^|,)velmo(,|$)' \
  "$(awk -F: '$1 == "dialout" {print $4}' "$root/etc/group")"
expect_eq "the station folder: owned by velmo, 755" "$uid:$gid 755 $uid:$gid 755" \
  "$(stat -c '%u:%g %a' "$root/var/lib/velmo") $(stat -c '%u:%g %a' "$root/var/lib/velmo/rcommand")"
expect_eq "the station folder uses the settings in /etc/velmo" "/etc/velmo/rcsetup.txt" \
  "$(readlink "$root/var/lib/velmo/rcommand/rcsetup.txt")"
expect_eq "velmod.conf: root and the group velmo may read it" "0:$gid 640" "$(stat -c '%u:%g %a' "$root/etc/velmo/velmod.conf")"
# Every setting is listed, commented out: the service runs as before until one is set.
for setting in AGWPE_HOST AGWPE_PORT VELMOD_ENGINE VELMOD_KISS VELMOD_KISS_BAUD VELMOD_KISS_PORT \
  VELMOD_APRSIS VELMOD_APRSIS_PASSCODE VELMOD_APRSIS_FILTER \
  VELMO_START_DELAY_MS VELMO_RESEND_DELAY_MS VELMOD_QUEUE VELMOD_SENDER_LIMIT VELMOD_SENDER_WINDOW_S VELMOD_HTTP \
  VELMO_AIR_TEXT VELMO_ANSWER_FORM VELMOD_ANSWER_RESENDS VELMOD_BEACON VELMOD_BEACON_MINUTES VELMOD_BEACON_TEXT; do
  grep -q "^#$setting=" "$root/etc/velmo/velmod.conf" || fail "velmod.conf does not list $setting"
done
expect_eq "velmod.conf sets nothing" "" "$(grep -v '^#' "$root/etc/velmo/velmod.conf" | grep -v '^$')"
# The staged link names the real /etc; inside the staging root it must name
# the staged file instead.
ln -sfn "$root/etc/velmo/rcsetup.txt" "$root/var/lib/velmo/rcommand/rcsetup.txt"
staged=$root/var/lib/velmo
as_velmo() { setpriv --reuid="$uid" --regid="$gid" --clear-groups "$@"; }
chmod 755 "$WORK"
udp=$(free_port)
dw_start "$WORK/dw-op" "$port" "$udp"
(cd "$staged" && as_velmo env AGWPE_PORT=$port "$root/usr/bin/velmod" </dev/null >/dev/null 2>"$WORK/op.err")
expect_eq "velmod with the package's settings: refused" 1 $?
expect_match "velmod names the file to edit" "^velmod: $root/etc/velmo/rcsetup.txt: line 1 is still the placeholder call sign N0CALL" \
  "$(cat "$WORK/op.err")"
expect_eq "nothing went on the air" 0 "$(grep -c '^\[0L\]' "$WORK/dw-op/direwolf.out")"
printf 'OZ9QTH\r\nAPRS,WIDE2-2\r\nOZ1OWN\r\n' >"$root/etc/velmo/rcsetup.txt"
cp "$root/usr/share/velmo/example-station/stations.txt" "$WORK/stations.txt"
chmod 644 "$WORK/stations.txt"
(cd "$staged" && as_velmo "$root/usr/bin/ordwin" -o rcommand/qth.dat "$WORK/stations.txt")
expect_eq "ordwin as velmo builds the station file" "$uid 984" "$(stat -c '%u %s' "$staged/rcommand/qth.dat")"
(cd "$staged" && exec setpriv --reuid="$uid" --regid="$gid" --clear-groups env AGWPE_PORT=$port \
  VELMO_START_DELAY_MS=200 VELMO_RESEND_DELAY_MS=1000 VELMOD_RADIO_FRAMES_PER_MINUTE=120 "$root/usr/bin/velmod" </dev/null >/dev/null 2>"$WORK/op.err") &
velmod=$!
for _ in $(seq 1 100); do grep -q 'listening' "$WORK/op.err" && break; sleep 0.1; done
hear "$udp" 'OZ1ABC>APRS,WIDE1-1::OZ9QTH   :n0kb{42'
for _ in $(seq 1 200); do grep -q 'velmo for OZ1ABC n0kb ended' "$WORK/op.err" && break; sleep 0.1; done
wait_for_transmissions "$WORK/dw-op" 3
kill "$velmod"
wait "$velmod"
dw_stop
expect_eq "the ack and the two answers on the air" \
  "OZ9QTH>APRS,WIDE2-2::OZ1ABC   :ack42|OZ9QTH>APRS,WIDE2-2::OZ1ABC   :N0KB-Karl-Aalborg|OZ9QTH>APRS,WIDE2-2::OZ1ABC   :N0KB-Karl-Aalborg" \
  "$(on_air "$WORK/dw-op" | sed 's/{[0-9]*$//' | tr '\n' '|' | sed 's/|$//')"
expect_eq "Rcommand.txt and the log written by velmo" "$uid $uid" \
  "$(stat -c %u "$staged/rcommand/Rcommand.txt") $(stat -c %u "$staged/rcommand/qthserv.txt")"
expect_match "the log line" $'OZ1ABC   N0KB-Karl-Aalborg\r$' "$(cat "$staged/rcommand/qthserv.txt")"

# The maintainer scripts through install, upgrade, remove, reinstall and
# purge, on the staged root (DPKG_ROOT, as dpkg --root gives them), with a
# running systemd and its helpers stood in by ones that note their calls.
mkdir -p "$WORK/control" "$WORK/stubs" "$root/run/systemd/system"
dpkg-deb -e "$deb" "$WORK/control"
for tool in systemctl deb-systemd-invoke deb-systemd-helper; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$WORK/calls" >"$WORK/stubs/$tool"
  chmod 755 "$WORK/stubs/$tool"
done
maint() { : >"$WORK/calls"; env DPKG_ROOT="$root" PATH="$WORK/stubs:$PATH" sh "$WORK/control/$1" "${@:2}" >"$WORK/said";
  echo "status $?" >>"$WORK/calls"; tr '\n' '|' <"$WORK/calls" | sed 's/|$//'; }
expect_eq "install: nothing started but the callbook's timer" "deb-systemd-helper unmask velmod.service|deb-systemd-helper update-state velmod.service|deb-systemd-helper unmask velmo-callbook.timer|deb-systemd-helper --quiet was-enabled velmo-callbook.timer|deb-systemd-helper enable velmo-callbook.timer|systemctl --system daemon-reload|deb-systemd-invoke start velmo-callbook.timer|status 0" \
  "$(maint postinst configure)"
expect_match "install: it says what comes next" 'nothing is on the air yet.*sudoedit /etc/velmo/rcsetup\.txt.*velmod --check.*systemctl enable --now velmod' \
  "$(tr '\n' ' ' <"$WORK/said")"
expect_eq "upgrade: still running while the files change" "status 0" "$(maint prerm upgrade "$version")"
expect_eq "upgrade: restarted once the new files are in" \
  "deb-systemd-helper unmask velmod.service|deb-systemd-helper update-state velmod.service|deb-systemd-helper unmask velmo-callbook.timer|deb-systemd-helper --quiet was-enabled velmo-callbook.timer|deb-systemd-helper enable velmo-callbook.timer|systemctl --system daemon-reload|deb-systemd-invoke start velmo-callbook.timer|deb-systemd-invoke try-restart velmod.service|status 0" \
  "$(maint postinst configure "$version")"
expect_eq "upgrade: it says nothing" "" "$(cat "$WORK/said")"
expect_eq "remove: velmod stopped first" "deb-systemd-invoke stop velmod.service velmo-callbook.timer velmo-callbook.service velmo-callbook-fetch.service|status 0" "$(maint prerm remove)"
expect_eq "remove: systemd forgets the unit" "systemctl --system daemon-reload|deb-systemd-helper mask velmod.service velmo-callbook.timer|status 0" \
  "$(maint postrm remove)"
expect_eq "reinstall: the mask goes" "deb-systemd-helper unmask velmod.service|deb-systemd-helper update-state velmod.service|deb-systemd-helper unmask velmo-callbook.timer|deb-systemd-helper --quiet was-enabled velmo-callbook.timer|deb-systemd-helper enable velmo-callbook.timer|systemctl --system daemon-reload|deb-systemd-invoke start velmo-callbook.timer|status 0" \
  "$(maint postinst configure)"
touch "$root/var/lib/velmo/rcommand/velmod-positions.txt" "$root/var/lib/velmo/rcommand/qthserv-removed.txt" \
  "$root/var/lib/velmo/rcommand/velmod-history.txt.damaged-1"
expect_eq "purge: the enable links go" "deb-systemd-helper purge velmod.service velmo-callbook.timer|deb-systemd-helper unmask velmod.service velmo-callbook.timer|status 0" \
  "$(maint postrm purge)"
expect_eq "purge: the settings link, the log and every file velmod kept go, the operator's station file stays" "gone qth.dat" \
  "$([[ -e "$root/var/lib/velmo/rcommand/rcsetup.txt" || -L "$root/var/lib/velmo/rcommand/rcsetup.txt" ]] || echo gone) $(ls "$root/var/lib/velmo/rcommand" | tr '\n' ' ' | sed 's/ $//')"

# Installing where there is no systemd (a container, a chroot): the user,
# the group dialout, the station folder and the passcode's file's mode made
# by hand, with the system's tools stood in by ones that note their calls.
mkdir -p "$WORK/nosystemd"
for tool in getent useradd usermod mkdir chown chmod ln; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n[ "%s" = getent ] && [ "$1" = passwd ] && exit 2\nexit 0\n' \
    "$tool" "$WORK/nocalls" "$tool" >"$WORK/nosystemd/$tool"
  chmod 755 "$WORK/nosystemd/$tool"
done
: >"$WORK/nocalls"
env -u DPKG_ROOT PATH="$WORK/nosystemd:/usr/bin/env-not-here" /bin/sh "$WORK/control/postinst" configure
expect_eq "without systemd: the postinst succeeds" 0 $?
expect_eq "without systemd: the user, the folder and the passcode's file as systemd would make them" \
  "getent passwd velmo|useradd --system --user-group --home-dir /var/lib/velmo --no-create-home --shell /usr/sbin/nologin --comment velmo QTH server velmo|getent group dialout|usermod --append --groups dialout velmo|mkdir -p /var/lib/velmo/rcommand /var/lib/velmo/callbook|chown velmo:velmo /var/lib/velmo /var/lib/velmo/rcommand /var/lib/velmo/callbook|chmod 755 /var/lib/velmo /var/lib/velmo/rcommand /var/lib/velmo/callbook|ln -s /etc/velmo/rcsetup.txt /var/lib/velmo/rcommand/rcsetup.txt|chown root:velmo /etc/velmo/velmod.conf|chmod 640 /etc/velmo/velmod.conf" \
  "$(tr '\n' '|' <"$WORK/nocalls" | sed 's/|$//')"
rm -rf "$root/run"

dpkg -x "$deb" "$WORK/extracted"
(cd "$station" && env -u LD_LIBRARY_PATH AGWPE_PORT=$port VELMO_START_DELAY_MS=0 VELMO_RESEND_DELAY_MS=0 \
  "$WORK/extracted/usr/bin/velmo" n0ms >"$WORK/out" 2>"$WORK/err" </dev/null)
expect_eq "the extracted velmo runs (no engine: nothing sent, status 4)" "4:N0MS-Marie-Kongens Lyngby" "$?:$(tail -n 1 "$WORK/out")"
expect_match "and loads its library (no engine there)" 'cannot connect to 127.0.0.1' "$(cat "$WORK/err")"

for page in "$SOURCE"/packaging/man/*.[18]; do
  expect_eq "$(basename "$page") renders without warnings" "" "$(groff -ww -z -man "$page" 2>&1; LC_ALL=C.UTF-8 man -l "$page" 2>&1 >/dev/null)"
done
finish
