#!/usr/bin/env bash
# What velmod acknowledges it answers, and it never calls answered what did
# not go out: an engine that is gone while questions wait for their turn,
# no velmo program beside velmod, settings edited into nonsense, a link
# where velmod keeps its answers, a station folder renamed away, a write
# past the file-size limit, a terminal that hangs up. Real programs, a real
# Dire Wolf on loopback, questions heard on its audio.
BIN=$1
SEND_AUDIO=$2
source "$(dirname "$0")/lib.sh"

station=$WORK/station
make_station "$station"
rc=$station/rcommand
# velmod answers itself: a folder of its own, with no velmo in it.
mkdir "$WORK/bin"
cp "$BIN/velmod" "$WORK/bin/"
port=$(free_port)
udp=$(free_port)
dw_start "$WORK/dw" "$port" "$udp"
sent() { grep -c '^\[0L\]' "$WORK/dw/direwolf.out"; }

start_velmod() {
  # The channel's frames 3 s apart: the second of a burst waits for its turn.
  (cd "$station" && AGWPE_PORT=$port VELMOD_RADIO_FRAMES_PER_MINUTE=20 \
    exec "$WORK/bin/velmod" >/dev/null 2>"$WORK/velmod.err" </dev/null) &
  velmod=$!
  track_pid "$velmod"
  wait_for_log "$WORK/velmod.err" "listening on the engine"
}
page() { curl -s "http://127.0.0.1:$http/status.json"; }

# --- The engine gone while questions wait their turn: kept, and answered
# once the engine is back --------------------------------------------------
http=$(free_port)
export VELMOD_HTTP=127.0.0.1:$http
start_velmod
hear "$udp" 'OZ1ABC>APRS::OZ9QTH   :oz2kb{7' 'OZ1ABD>APRS::OZ9QTH   :oz2kb{7' 'OZ1ABE>APRS::OZ9QTH   :oz2kb{7'
wait_for_log "$WORK/velmod.err" "acknowledged OZ1ABE {7}"
dw_stop   # before the second answer's turn, and the third's lookup
wait_for_log "$WORK/velmod.err" "engine link lost"
expect_eq "engine gone: only the first logged" 1 "$(log_lines)"
expect_match "engine gone: the page counts one answered, two waiting their turn" \
  '"answering":"OZ1ABD oz2kb","queued":1,.*"answered":1,' "$(page)"
back=$(date +%s.%N)
dw_start "$WORK/dw2" "$port" "$udp"
wait_for_log "$WORK/velmod.err" "question from OZ1ABE oz2kb answered" 1 60
answered=$(date +%s.%N)
echo "figure: both answered $(echo "$answered - $back" | bc) s after the engine came back"
expect_eq "engine back: each answered and logged once" 3 "$(log_lines)"
expect_match "engine back: the page counts them answered" '"answered":3,' "$(page)"
kill "$velmod"; wait "$velmod" 2>/dev/null

# --- No velmo program beside velmod: it answers all the same ----------------
start_velmod
hear "$udp" 'OZ2DEF>APRS::OZ9QTH   :oz2kb{8'
wait_for_log "$WORK/velmod.err" "question from OZ2DEF oz2kb answered" 1 60
expect_eq "no velmo: answered and logged" 4 "$(log_lines)"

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
wait_for_log "$WORK/velmod.err" "question from OZ3GHI oz2kb answered"

# --- A symbolic link where velmod keeps its answers: refused, nothing outside written
mv "$rc/velmod-answers.txt" "$WORK/answers.saved"
printf 'precious\n' >"$WORK/outside.txt"
ln -s "$WORK/outside.txt" "$rc/velmod-answers.txt"
hear "$udp" 'OZ4JKL>APRS::OZ9QTH   :oz2kb{1'
wait_for_log "$WORK/velmod.err" "velmod-answers.txt: is a symbolic link, not a regular file"
wait_for_log "$WORK/velmod.err" "question from OZ4JKL for oz2kb not taken (not acknowledged): its answer could not be kept"
expect_eq "a link at the answers: nothing written outside" "precious" "$(cat "$WORK/outside.txt")"
rm "$rc/velmod-answers.txt"
mv "$WORK/answers.saved" "$rc/velmod-answers.txt"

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
(cd "$station" && AGWPE_PORT=$port VELMOD_HTTP=off \
  exec prlimit --fsize=0 "$WORK/bin/velmod" >/dev/null 2>"$WORK/err.fifo" </dev/null) &
velmod=$!
track_pid "$velmod"
wait_for_log "$WORK/velmod.err" "listening on the engine"
hear "$udp" 'OZ5MNO>APRS::OZ9QTH   :oz2kb{2'
wait_for_log "$WORK/velmod.err" "velmod-answers.txt.*File too large"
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
