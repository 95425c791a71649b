#!/usr/bin/env bash
# velmod --check as the service would start the station: the shipped
# velmod.service, with a drop-in (as systemctl edit makes) pointing it at a
# station folder here, read with its settings file as systemd reads an
# EnvironmentFile (the shipped velmod.conf with values uncommented, one with
# spaces), as the unit's user (run as root, the check becomes it). Each
# problem is a PROBLEM: line naming the file, the line and the setting,
# status 1, and help only when asked: a value out of range, a misspelt
# name, a station folder the service's user cannot write, a line systemd
# ignores. Then velmod's command line as users type it.
BIN=$1
SRC=$2
source "$(dirname "$0")/lib.sh"

station=$WORK/station
make_station "$station"
port=$(free_port)
dw_start "$WORK/dw" "$port"
# The service's user: root checks as nobody, anyone else as themselves.
if [[ $(id -u) == 0 ]]; then user=nobody; else user=$(id -un); fi
chmod 755 "$WORK"
[[ $(id -u) == 0 ]] && chown -R nobody "$station"

mkdir -p "$WORK/units/velmod.service.d"
cp "$SRC/packaging/systemd/velmod.service" "$WORK/units/"
cat >"$WORK/units/velmod.service.d/station.conf" <<CONF
[Service]
WorkingDirectory=$station
User=$user
Group=
# The packaged file is the system's; this one is the test's.
EnvironmentFile=
EnvironmentFile=-$WORK/velmod.conf
CONF
# The shipped settings with three of them set: the beacon's text has spaces,
# which systemd takes as they stand (a shell would not).
sed -e "s|^#AGWPE_PORT=8000|AGWPE_PORT=$port|" -e 's|^#VELMOD_BEACON=radio|VELMOD_BEACON=radio|' \
  -e 's|^#VELMOD_BEACON_TEXT=|VELMOD_BEACON_TEXT=|' "$SRC/packaging/system/velmod.conf" >"$WORK/velmod.good"
# check [CONF]: velmod --check --unit of the test's unit, from a folder
# that is no station's; output in $WORK/check.out, status in CHECK_STATUS.
check() {
  cp "${1:-$WORK/velmod.good}" "$WORK/velmod.conf"
  chmod 644 "$WORK/velmod.conf"
  (cd / && exec env -i PATH="$PATH" "$BIN/velmod" --check --unit="$WORK/units/velmod.service") \
    >"$WORK/check.out" 2>&1 </dev/null
  CHECK_STATUS=$?
  OUT=$(cat "$WORK/check.out")
}

check
expect_eq "the shipped unit and settings: status 0" 0 "$CHECK_STATUS"
expect_match "the station the unit runs, as its user" \
  "ok: +the service's station, as $WORK/units/velmod.service, with .*station.conf runs it: the station folder $station, as user $user" "$OUT"
expect_match "the settings file read as systemd reads it" "ok: +$WORK/velmod.conf: read as systemd reads it \\(3 set\\)" "$OUT"
expect_match "the engine named in the settings file answers" "ok: +the packet engine at 127.0.0.1:$port answers" "$OUT"
expect_match "what velmod writes, as the service's user" "ok: +$station/rcommand: velmod can write its files there as $user" "$OUT"
expect_eq "no problem" 0 "$(grep -c PROBLEM "$WORK/check.out")"
grep PROBLEM "$WORK/check.out" >&2

line_of() { grep -n "^$1" "$WORK/velmod.bad" | head -1 | cut -d: -f1; }
sed 's|^#VELMOD_QUEUE=50|VELMOD_QUEUE=5000|' "$WORK/velmod.good" >"$WORK/velmod.bad"
check "$WORK/velmod.bad"
expect_eq "a value out of range: status 1" 1 "$CHECK_STATUS"
expect_match "named with its file, line and range" \
  "PROBLEM: $WORK/velmod.conf line $(line_of VELMOD_QUEUE=): VELMOD_QUEUE=\"5000\" is not a whole number from 1 to 1000" "$OUT"
expect_eq "no help, asked for none" 0 "$(grep -c -e 'Usage' -e 'Environment:' "$WORK/check.out")"
expect_match "the rest checked all the same" "ok: +the packet engine at 127.0.0.1:$port answers" "$OUT"

sed 's|^#VELMOD_QUEUE=50|VELMOD_QUEUES=5|' "$WORK/velmod.good" >"$WORK/velmod.bad"
printf 'export VELMOD_LOG_DAYS=30\n' >>"$WORK/velmod.bad"
check "$WORK/velmod.bad"
expect_match "a misspelt setting named with its file and line" \
  "PROBLEM: $WORK/velmod.conf line $(line_of VELMOD_QUEUES=): VELMOD_QUEUES is set, but no setting has that name.*did you mean VELMOD_QUEUE\\?" "$OUT"
expect_match "a line systemd ignores named" "PROBLEM: $WORK/velmod.conf line $(line_of export): \"export VELMOD_LOG_DAYS\" is no variable's name" "$OUT"

if [[ $(id -u) == 0 ]]; then
  # A station folder the service's user cannot write (made by root): the
  # service could not start; the check says so, as that user.
  chown root "$station/rcommand" "$station/rcommand/velmod.lock"
  check
  expect_eq "a root-owned station folder: status 1" 1 "$CHECK_STATUS"
  expect_match "the lock named" "PROBLEM: $station/rcommand/velmod.lock: .*velmod cannot start as nobody" "$OUT"
  expect_match "the files it keeps named" "PROBLEM: $station/rcommand: .*no question could be taken as nobody" "$OUT"
  chown nobody "$station/rcommand" "$station/rcommand/velmod.lock"
fi
# A settings file the unit needs (no "-" before it) and nobody wrote: the
# service does not start either.
cp "$WORK/units/velmod.service.d/station.conf" "$WORK/station.conf.good"
sed -i "s|^EnvironmentFile=-$WORK/velmod.conf|EnvironmentFile=$WORK/absent.conf|" "$WORK/units/velmod.service.d/station.conf"
check
expect_match "a settings file the unit needs, missing" "PROBLEM: $WORK/absent.conf: missing, and the unit needs it" "$OUT"
cp "$WORK/station.conf.good" "$WORK/units/velmod.service.d/station.conf"

# The command line, as users type it: options anywhere, --option=value,
# an unknown option named with the one meant, -h as help; a bad value in a
# run is one line and status 2, never the whole help.
run() { (cd "$station" && exec env -i PATH="$PATH" "$@") >"$WORK/run.out" 2>&1 </dev/null; RUN_STATUS=$?; RUN=$(cat "$WORK/run.out"); }
run "$BIN/velmod" --chek
expect_eq "an unknown option: status 2" 2 "$RUN_STATUS"
expect_match "named, with the one meant" "unknown option --chek \\(did you mean --check\\?" "$RUN"
expect_eq "and no help" 1 "$(wc -l <"$WORK/run.out")"
run "$BIN/velmod" -h
expect_eq "-h: help, status 0" 0 "$RUN_STATUS"
expect_match "-h: the usage" "^Usage: velmod" "$RUN"
run "$BIN/velmod" --unit "$WORK/units/velmod.service" --check
expect_eq "an option's value after it, the options in any order" 0 "$RUN_STATUS"
run "$BIN/velmod" --check here
expect_match "an operand named" "\"here\" is no option, and velmod takes no operands" "$RUN"
run env VELMOD_QUEUE=5000 "$BIN/velmod"
expect_eq "a bad value in a run: status 2" 2 "$RUN_STATUS"
expect_match "one line naming it and its range" "^velmod: VELMOD_QUEUE=\"5000\" is not a whole number from 1 to 1000; velmod --check names where it is set" "$RUN"
expect_eq "one line, no help" 1 "$(wc -l <"$WORK/run.out")"
finish
