#!/usr/bin/env bash
# velmod --check, as an operator runs it in the station folder before
# starting the service: a good station beside a real Dire Wolf (status 0),
# and each common mistake with its own message and a status that is not 0:
# the placeholder call sign, a misspelt setting, a destination that is a
# digipeater alias, nothing at the engine's port, Dire Wolf's KISS port in
# place of its AGW port and its AGW port in place of a TNC's (the service
# says so too), a privacy list line that is no entry, a privacy
# list read whole (or refused whole when larger than any), and a callbook
# velmod's user cannot read.
BIN=$1
source "$(dirname "$0")/lib.sh"

station=$WORK/station
make_station "$station"
# Two free ports for Dire Wolf's AGW and KISS listeners; a port another
# test took meanwhile (tests run side by side) is tried again.
for _ in 1 2 3; do
  port=$(free_port)
  kiss=$(free_port)
  [[ $port != "$kiss" ]] && DW_KISSPORT=$kiss dw_start "$WORK/dw" "$port" && break
  dw_stop
  rm -rf "$WORK/dw"
done
nothing=$(free_port)

# check NAME=value...: velmod --check in the station folder; its output in
# $WORK/check.out, its status in CHECK_STATUS.
check() {
  # Only the settings given: none of the test run's own (a VELMO_ variable
  # of the build's would be named as a setting nobody reads).
  (cd "$station" && exec env -i PATH="$PATH" "$@" "$BIN/velmod" --check) >"$WORK/check.out" 2>&1 </dev/null
  CHECK_STATUS=$?
}
# expect_problem WHAT PATTERN NAME=value...
expect_problem() {
  local what=$1 pattern=$2
  shift 2
  check "$@"
  expect_eq "$what: a status that is not 0" 1 "$CHECK_STATUS"
  expect_match "$what: named" "PROBLEM: .*$pattern" "$(cat "$WORK/check.out")"
}

check AGWPE_PORT="$port"
expect_eq "a good station: status 0" 0 "$CHECK_STATUS"
expect_match "a good station: the engine answers" "ok: +the packet engine at 127.0.0.1:$port answers" "$(cat "$WORK/check.out")"
expect_match "a good station: the callbook" "ok: +./rcommand/qth.dat holds 3 stations" "$(cat "$WORK/check.out")"
expect_eq "a good station: no problem" 0 "$(grep -c PROBLEM "$WORK/check.out")"
grep PROBLEM "$WORK/check.out" >&2

expect_problem "a misspelt setting" "VELMOD_KISS_DEVICE .*did you mean VELMOD_KISS\\?" AGWPE_PORT="$port" \
  VELMOD_KISS_DEVICE=/dev/ttyUSB0
expect_problem "nothing at the engine's port" "nothing listens at 127.0.0.1:$nothing" AGWPE_PORT="$nothing"
expect_problem "Dire Wolf's KISS port" "does not speak AGW.*VELMOD_KISS=127.0.0.1:$kiss" AGWPE_PORT="$kiss"
# And the other way round: a TNC's setting that names Dire Wolf's AGW port
# would leave the station deaf; its KISS port is a TNC.
expect_problem "Dire Wolf's AGW port as a TNC" \
  "VELMOD_KISS: 127.0.0.1:$port speaks AGW .*not KISS.*Name it in AGWPE_PORT" VELMOD_KISS=127.0.0.1:"$port"
check VELMOD_KISS=127.0.0.1:"$kiss"
expect_match "Dire Wolf's KISS port as a TNC" "ok: +VELMOD_KISS: the TNC at 127.0.0.1:$kiss takes the connection" \
  "$(cat "$WORK/check.out")"
# The service itself says so, and does not go on as a deaf station.
velmod_start "$station" "$WORK/agw-as-kiss.log" VELMOD_KISS=127.0.0.1:"$port"
wait_for_log "$WORK/agw-as-kiss.log" "VELMOD_KISS: 127.0.0.1:$port speaks AGW" && echo "ok: the service says so too"
velmod_stop

cp "$station/rcommand/rcsetup.txt" "$WORK/rcsetup.good"
printf 'N0CALL\r\nAPRS,WIDE2-2\r\nOZ1OWN\r\n' >"$station/rcommand/rcsetup.txt"
expect_problem "the placeholder call sign" "placeholder call sign N0CALL" AGWPE_PORT="$port"
printf 'OZ9QTH\r\nWIDE2-2\r\nOZ1OWN\r\n' >"$station/rcommand/rcsetup.txt"
expect_problem "a digipeater alias as the destination" 'begins with "WIDE2-2".*write "APRS,WIDE2-2"' AGWPE_PORT="$port"
cp "$WORK/rcsetup.good" "$station/rcommand/rcsetup.txt"

# The operator's lists, where they exist: a line that is no entry is named.
printf 'OZ2KB hide\nOZ7XYZ secret\n' >"$station/rcommand/privacy.txt"
expect_problem "a privacy list line that is no entry" \
  'privacy.txt line 2: "OZ7XYZ secret": "secret" is neither hide nor town \(did you mean hide\?\); OZ7XYZ is not answered at all' \
  AGWPE_PORT="$port"
# Read whole, as the service reads it: a list of 1.5 MiB has no line cut
# short; one larger than any (4 MiB) keeps the service from taking questions.
awk 'BEGIN { for (i = 0; i < 110000; i++) printf "OZ%dA%03d hide\n", i % 10, i % 1000 }' >"$station/rcommand/privacy.txt"
check AGWPE_PORT="$port"
expect_eq "a privacy list of 1.5 MiB: read whole, no problem" 0 "$CHECK_STATUS"
awk 'BEGIN { for (i = 0; i < 400000; i++) printf "OZ%dA%03d hide\n", i % 10, i % 1000 }' >"$station/rcommand/privacy.txt"
expect_problem "a privacy list larger than any" "privacy.txt: larger than 4 MiB.*the service would take no question" \
  AGWPE_PORT="$port"
rm "$station/rcommand/privacy.txt"

# Another user's callbook, mode 600 (a `sudo cp`). Run as root, the check
# runs as nobody, who can read the rest of the folder.
chmod 600 "$station/rcommand/qth.dat"
if [[ $(id -u) == 0 ]]; then
  chmod 755 "$WORK" "$station" "$station/rcommand"
  chmod 644 "$station/rcommand/rcsetup.txt"
  check_as_nobody() {
    (cd "$station" && exec setpriv --reuid=nobody --regid=nogroup --clear-groups env -i PATH="$PATH" AGWPE_PORT="$port" \
      "$BIN/velmod" --check) >"$WORK/check.out" 2>&1 </dev/null
    CHECK_STATUS=$?
  }
  check_as_nobody
else
  chmod 000 "$station/rcommand/qth.dat"
  check AGWPE_PORT="$port"
fi
expect_eq "an unreadable callbook: a status that is not 0" 1 "$CHECK_STATUS"
expect_match "an unreadable callbook: named, with the fix" "PROBLEM: .*cannot be read by velmod's user.*chmod 644" \
  "$(cat "$WORK/check.out")"
finish
