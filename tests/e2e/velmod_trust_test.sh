#!/usr/bin/env bash
# What velmod acknowledges it answers, and it never calls answered what did
# not go out: an engine that is gone when velmo runs, a velmo program that is
# missing for a while, settings edited into nonsense, a station folder
# renamed away, a write past the file-size limit, a terminal that hangs up.
# Real programs, a real Dire Wolf on loopback, questions heard on its audio.
BIN=$1
SEND_AUDIO=$2
source "$(dirname "$0")/lib.sh"

station=$WORK/station
make_station "$station"
rc=$station/rcommand
# velmod runs the velmo beside it: a folder of its own, so velmo can go missing.
mkdir "$WORK/bin"
cp "$BIN/velmod" "$BIN/velmo" "$BIN/libagwdll32.so" "$WORK/bin/"
port=$(free_port)
udp=$(free_port)
dw_start "$WORK/dw" "$port" "$udp"
sent() { grep -c '^\[0L\]' "$WORK/dw/direwolf.out"; }

start_velmod() {
  (cd "$station" && AGWPE_PORT=$port VELMO_START_DELAY_MS=${START_DELAY:-200} VELMO_RESEND_DELAY_MS=500 \
    exec "$WORK/bin/velmod" >/dev/null 2>"$WORK/velmod.err" </dev/null) &
  velmod=$!
  track_pid "$velmod"
  wait_for_log "$WORK/velmod.err" "listening on the engine"
}
page() { curl -s "http://127.0.0.1:$http/status.json"; }

# --- The engine is gone when velmo runs: the question is kept, and answered
# once the engine is back ------------------------------------------------------
http=$(free_port)
export VELMOD_HTTP=127.0.0.1:$http
START_DELAY=4000 start_velmod
hear "$udp" 'OZ1ABC>APRS::OZ9QTH   :oz2kb{7'
wait_for_log "$WORK/velmod.err" "acknowledged OZ1ABC {7}"
wait_for_transmissions "$WORK/dw" 1
dw_stop   # before velmo's start delay has passed
wait_for_log "$WORK/velmod.err" "velmo for OZ1ABC oz2kb ended with status 4"
wait_for_log "$WORK/velmod.err" "question from OZ1ABC oz2kb not answered yet"
expect_eq "engine gone: nothing logged" 0 "$(log_lines)"
expect_match "engine gone: the page counts nothing answered, one retry" '"answered":0,.*"will_retry":1' "$(page)"
expect_match "engine gone: the page says so" '"what":"not answered yet, will retry"' "$(page)"
back=$(date +%s.%N)
dw_start "$WORK/dw2" "$port" "$udp"
wait_for_log "$WORK/velmod.err" "velmo for OZ1ABC oz2kb ended with status 0" 1 60
wait_for_transmissions "$WORK/dw2" 2
answered=$(date +%s.%N)
echo "figure: answered $(echo "$answered - $back" | bc) s after the engine came back"
expect_eq "engine back: answered and logged once" 1 "$(log_lines)"
expect_match "engine back: the page counts it answered" '"answered":1,' "$(page)"
kill "$velmod"; wait "$velmod" 2>/dev/null

# --- velmo missing (a package upgrade in progress): kept, then answered -----
start_velmod
mv "$WORK/bin/velmo" "$WORK/bin/velmo.away"
hear "$udp" 'OZ2DEF>APRS::OZ9QTH   :oz2kb{8'
wait_for_log "$WORK/velmod.err" "velmo could not be started for OZ2DEF oz2kb"
wait_for_log "$WORK/velmod.err" "question from OZ2DEF oz2kb not answered yet"
mv "$WORK/bin/velmo.away" "$WORK/bin/velmo"
wait_for_log "$WORK/velmod.err" "velmo for OZ2DEF oz2kb ended with status 0" 1 60
expect_eq "velmo back: answered and logged" 2 "$(log_lines)"

# --- Settings edited into nonsense: nothing is taken nor acknowledged -------
cp "$rc/rcsetup.txt" "$WORK/rcsetup.good"
printf 'OZ9QTH\r\n' >"$rc/rcsetup.txt"
wait_for_log "$WORK/velmod.err" "no questions are taken (nor acknowledged) until the settings are valid"
before=$(sent)
hear "$udp" 'OZ3GHI>APRS::OZ9QTH   :oz2kb{9'
wait_for_log "$WORK/velmod.err" "question from OZ3GHI on radio not taken (not acknowledged): the settings are not valid"
sleep 1
expect_eq "invalid settings: nothing went on the air" "$before" "$(sent)"
expect_match "invalid settings: the page says why" '"not_taking":"the settings are not valid: ' "$(page)"
cp "$WORK/rcsetup.good" "$rc/rcsetup.txt"
wait_for_log "$WORK/velmod.err" "questions are taken again"
hear "$udp" 'OZ3GHI>APRS::OZ9QTH   :oz2kb{9'
wait_for_log "$WORK/velmod.err" "velmo for OZ3GHI oz2kb ended with status 0"

# --- A symbolic link where velmod's request belongs: refused, nothing outside written
mv "$rc/Rcommand.txt" "$WORK/Rcommand.saved"
printf 'precious\n' >"$WORK/outside.txt"
ln -s "$WORK/outside.txt" "$rc/Rcommand.txt"
hear "$udp" 'OZ4JKL>APRS::OZ9QTH   :oz2kb{1'
wait_for_log "$WORK/velmod.err" "Rcommand.txt: is a symbolic link, not a regular file"
wait_for_log "$WORK/velmod.err" "question from OZ4JKL for oz2kb not taken (not acknowledged): the request cannot be written"
expect_eq "a link at the request: nothing written outside" "precious" "$(cat "$WORK/outside.txt")"
rm "$rc/Rcommand.txt"
mv "$WORK/Rcommand.saved" "$rc/Rcommand.txt"

# --- The station folder renamed away and made anew: velmod stops -----------
mv "$rc" "$station/rcommand.old"
cp -r "$station/rcommand.old" "$rc"
rm -f "$rc/velmod.lock"
wait "$velmod"
expect_eq "folder replaced: velmod's status" 4 $?
expect_match "folder replaced: it says so" "is no longer the file velmod locked: the station folder was renamed or replaced; stopping" \
  "$(cat "$WORK/velmod.err")"
rm -rf "$station/rcommand.old"
unset VELMOD_HTTP

# --- A write past the file-size limit: an error, not velmod's death ---------
# Its log goes through a pipe to a reader without the limit.
mkfifo "$WORK/err.fifo"
cat "$WORK/err.fifo" >"$WORK/velmod.err" &
track_pid $!
(cd "$station" && AGWPE_PORT=$port VELMOD_HTTP=off VELMO_START_DELAY_MS=0 \
  exec prlimit --fsize=0 "$WORK/bin/velmod" >/dev/null 2>"$WORK/err.fifo" </dev/null) &
velmod=$!
track_pid "$velmod"
wait_for_log "$WORK/velmod.err" "listening on the engine"
hear "$udp" 'OZ5MNO>APRS::OZ9QTH   :oz2kb{2'
wait_for_log "$WORK/velmod.err" "cannot write the request file: .*File too large"
wait_for_log "$WORK/velmod.err" "question from OZ5MNO for oz2kb not taken (not acknowledged)"
expect_eq "file-size limit: velmod still runs" 0 "$(kill -0 "$velmod" 2>/dev/null; echo $?)"
kill "$velmod"; wait "$velmod" 2>/dev/null

# --- A terminal that hangs up ends velmod; SIGHUP from kill reloads ----------
(cd "$station" && exec script -qfec "env AGWPE_PORT=$port VELMOD_HTTP=off '$WORK/bin/velmod' 2>'$WORK/tty.err'" \
  /dev/null >/dev/null </dev/null) &
terminal=$!
track_pid "$terminal"
wait_for_log "$WORK/tty.err" "listening on the engine"
kill -HUP "$(pgrep -f "^$WORK/bin/velmod" | head -n 1)"
wait_for_log "$WORK/tty.err" "SIGHUP: settings read again"
kill -KILL "$terminal"   # the terminal goes: its pseudo-terminal hangs up
wait "$terminal" 2>/dev/null
wait_for_log "$WORK/tty.err" "stopping on the terminal's hang-up"
wait_for_log "$WORK/tty.err" "velmod: stopped"
for _ in $(seq 1 50); do pgrep -f "^$WORK/bin/velmod" >/dev/null || break; sleep 0.1; done
expect_eq "hang-up: no velmod left" "" "$(pgrep -f "^$WORK/bin/velmod")"
finish
