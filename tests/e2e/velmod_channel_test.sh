#!/usr/bin/env bash
# velmod on a real, shared channel, with Dire Wolf hearing gen_packets audio:
# one velmod per station folder; a burst larger than the queue is answered
# only as far as it was acknowledged, the rest after the senders' retries; a
# question passed on by an IGate (third-party form) is answered to the one
# who asked; two stations' velmods on one channel fall silent within the
# per-sender limit; and an engine that takes frames and answers nothing
# gets both answers, even with a terminal on velmod's standard input.
BIN=$1
SEND_AUDIO=$2
SILENT_ENGINE=$3
source "$(dirname "$0")/lib.sh"


# start_dw NAME: a Dire Wolf of its own; sets NAME_port and NAME_udp.
start_dw() {
  local name=$1 port udp
  port=$(free_port)
  udp=$(free_port)
  dw_start "$WORK/dw-$name" "$port" "$udp" || exit 1
  track_pid "$DW_PID"
  DW_PID=""
  printf -v "${name}_port" '%s' "$port"
  printf -v "${name}_udp" '%s' "$udp"
}

# start_velmod STATION PORT LOG [VAR=VALUE...]: velmod in the station folder.
start_velmod() {
  local station=$1 port=$2 log=$3
  shift 3
  velmod_start "$station" "$log" AGWPE_PORT="$port" VELMOD_RADIO_FRAMES_PER_MINUTE=120 "$@"
  LAST_VELMOD=$VELMOD
}


# --- One velmod per station folder ------------------------------------------
start_dw a
station=$WORK/station
make_station "$station"
start_velmod "$station" "$a_port" "$WORK/first.err"
first=$LAST_VELMOD
wait_for_log "$WORK/first.err" "listening on the engine"
(cd "$station" && AGWPE_PORT=$a_port "$BIN/velmod" >/dev/null 2>"$WORK/second.err" </dev/null)
expect_eq "a second velmod in the same folder is refused" 3 $?
expect_match "it names the process that holds the folder" "in use by velmod process $first" "$(cat "$WORK/second.err")"

# SIGHUP (or the file's change) reads the settings again: a new call sign is
# taken; while the file is broken, no question is taken at all.
cp "$station/rcommand/rcsetup.txt" "$WORK/rcsetup.good"
printf 'OZ9QTH-1\r\nAPRS,WIDE2-2\r\nOZ1OWN\r\n' >"$station/rcommand/rcsetup.txt"
kill -HUP "$first"
wait_for_log "$WORK/first.err" "settings changed: call sign OZ9QTH -> OZ9QTH-1"
printf 'NOT A CALL\r\nAPRS\r\nOZ1OWN\r\n' >"$station/rcommand/rcsetup.txt"
kill -HUP "$first"
wait_for_log "$WORK/first.err" "no questions are taken (nor acknowledged) until the settings are valid; the settings are not valid: .*line 1 .*NOT A CALL.* is not a valid AX.25 call sign"
cp "$WORK/rcsetup.good" "$station/rcommand/rcsetup.txt"
kill -HUP "$first"
wait_for_log "$WORK/first.err" "call sign OZ9QTH-1 -> OZ9QTH,"
kill "$first"
wait "$first" 2>/dev/null
expect_eq "velmod after SIGTERM" 0 $?

# Values velmod cannot work with are refused before it starts.
check_refused() {
  local what=$1 status=$2 pattern=$3
  shift 3
  (cd "$station" && env "$@" "$BIN/velmod" >/dev/null 2>"$WORK/refused.err" </dev/null)
  expect_eq "$what: exit status" "$status" $?
  expect_match "$what: the message" "$pattern" "$(cat "$WORK/refused.err")"
}
check_refused "AGWPE_PORT=abc" 2 'AGWPE_PORT="abc" is not a whole number from 1 to 65535' AGWPE_PORT=abc
check_refused "an answer form that is none" 2 'VELMO_ANSWER_FORM="long" is neither short nor as-asked' \
  VELMO_ANSWER_FORM=long
check_refused "VELMOD_SENDER_LIMIT=0" 2 'VELMOD_SENDER_LIMIT="0" is not a whole number from 1 to 1000' \
  VELMOD_SENDER_LIMIT=0
check_refused "a value from the environment, shown as it came (UTF-8)" 2 \
  'VELMOD_QUEUE="９" is not a whole number from 1 to 1000' VELMOD_QUEUE=９
printf 'N0CALL-10\r\nAPRS,WIDE2-2\r\nN0CALL\r\n' >"$station/rcommand/rcsetup.txt"
check_refused "the placeholder call sign" 1 'rcsetup.txt: line 1 is still the placeholder call sign N0CALL-10' \
  AGWPE_PORT="$a_port"
cp "$WORK/rcsetup.good" "$station/rcommand/rcsetup.txt"
expect_eq "nothing went on the air from the refused ones" 0 "$(grep -c '^\[0L\]' "$WORK/dw-a/direwolf.out")"

# --- A burst larger than the queue (VELMOD_QUEUE=2, the channel's frames 3 s
# apart: the first answered at once, the second's answer waiting its turn,
# the third waiting; the fourth and fifth, heard within those 3 s, are not
# taken)
start_velmod "$station" "$a_port" "$WORK/burst.err" VELMOD_QUEUE=2 VELMOD_RADIO_FRAMES_PER_MINUTE=20
wait_for_log "$WORK/burst.err" "listening on the engine"
hear "$a_udp" 'OZ1AA>APRS::OZ9QTH   :oz7xyz{1' 'OZ2BB>APRS::OZ9QTH   :oz2kb{2' 'OZ3CC>APRS::OZ9QTH   :oz7xyz{3' \
  'OZ4DD>APRS::OZ9QTH   :oz2kb{4' 'OZ5EE>APRS::OZ9QTH   :oz7xyz{5'
wait_for_log "$WORK/burst.err" "not taken" 2
expect_eq "only what was taken is acknowledged" "OZ1AA OZ2BB OZ3CC" \
  "$(sed -n 's/^velmod: acknowledged \([A-Z0-9]*\) .*/\1/p' "$WORK/burst.err" | tr '\n' ' ' | sed 's/ $//')"
expect_eq "the rest was not taken: queue full" 2 "$(grep -c 'not taken (not acknowledged): queue full' "$WORK/burst.err")"
wait_for_log "$WORK/burst.err" "question from OZ3CC oz7xyz answered" 1 60
# The senders that got no ack retry, and are answered now.
hear "$a_udp" 'OZ4DD>APRS::OZ9QTH   :oz2kb{4' 'OZ5EE>APRS::OZ9QTH   :oz7xyz{5'
wait_for_log "$WORK/burst.err" "question from OZ5EE oz7xyz answered" 1 60
wait_for_transmissions "$WORK/dw-a" 15
on_air "$WORK/dw-a" >"$WORK/burst-air.txt"
expect_eq "acks on the air: each taken question once" \
  "OZ1AA:ack1|OZ2BB:ack2|OZ3CC:ack3|OZ4DD:ack4|OZ5EE:ack5" \
  "$(grep ':ack' "$WORK/burst-air.txt" | sed 's/^[^:]*:://; s/ *:/:/' | tr '\n' '|' | sed 's/|$//')"
expect_eq "every sender answered, twice each" "OZ1AA OZ1AA OZ2BB OZ2BB OZ3CC OZ3CC OZ4DD OZ4DD OZ5EE OZ5EE" \
  "$(grep -v ':ack' "$WORK/burst-air.txt" | sed 's/^[^:]*:://; s/ *:.*//' | sort | tr '\n' ' ' | sed 's/ $//')"
expect_eq "answered in the order they were taken" "OZ1AA OZ2BB OZ3CC OZ4DD OZ5EE" \
  "$(grep -v ':ack' "$WORK/burst-air.txt" | sed 's/^[^:]*:://; s/ *:.*//' | awk '!seen[$0]++' | tr '\n' ' ' | sed 's/ $//')"

# --- A question from the internet side, passed on by an IGate ---------------
hear "$a_udp" 'OZ1IGT>APRS,WIDE1-1:}OZ6FF>APRS,TCPIP,OZ1IGT*::OZ9QTH   :oz2kb{77'
wait_for_log "$WORK/burst.err" "question from OZ6FF oz2kb answered" 1 60
wait_for_transmissions "$WORK/dw-a" 18
on_air "$WORK/dw-a" >"$WORK/igate-air.txt"
expect_eq "the third-party question is acknowledged and answered to its sender" \
  "OZ9QTH>APRS,WIDE2-2::OZ6FF    :ack77|OZ9QTH>APRS,WIDE2-2::OZ6FF    :OZ2KB-Karl-Aalborg" \
  "$(tail -n 3 "$WORK/igate-air.txt" | sed 's/{[0-9]*$//' | uniq | tr '\n' '|' | sed 's/|$//')"
stop_all

# --- Two automatic stations on one channel ----------------------------------
# Each Dire Wolf hears what the other transmits: a relay plays every frame one
# of them sends into the other's audio input.
start_dw a2
start_dw b2
a_port=$a2_port a_udp=$a2_udp b_port=$b2_port b_udp=$b2_udp
station_a=$WORK/station-a
station_b=$WORK/station-b
make_station "$station_a"
make_station "$station_b"
printf 'OZ8QTH\r\nAPRS,WIDE2-2\r\nOZ1OWN\r\n' >"$station_b/rcommand/rcsetup.txt"
relay() {
  local sent=0 lines i
  while :; do
    mapfile -t lines < <(grep '^\[0L\] ' "$1/direwolf.out" 2>/dev/null)
    for ((i = sent; i < ${#lines[@]}; i++)); do hear "$2" "${lines[i]#\[0L\] }"; done
    sent=${#lines[@]}
    sleep 0.2
  done
}
relay "$WORK/dw-a2" "$b_udp" &
track_pid $!
relay "$WORK/dw-b2" "$a_udp" &
track_pid $!
start_velmod "$station_a" "$a_port" "$WORK/a.err" VELMOD_SENDER_LIMIT=2
start_velmod "$station_b" "$b_port" "$WORK/b.err" VELMOD_SENDER_LIMIT=2
wait_for_log "$WORK/a.err" "listening on the engine"
wait_for_log "$WORK/b.err" "listening on the engine"
# One spoofed frame: "OZ8QTH" asks OZ9QTH. Each station's answer is a
# message to the other, which takes it for a question.
hear "$a_udp" 'OZ8QTH>APRS::OZ9QTH   :oz7xyz{1'
wait_for_log "$WORK/a.err" "looking up OZ8QTH"
# Quiet: no frame transmitted on either side for 10 s (at most 2 min).
last=""
quiet=0
for _ in $(seq 1 240); do
  now="$(grep -c '^\[0L\]' "$WORK/dw-a2/direwolf.out") $(grep -c '^\[0L\]' "$WORK/dw-b2/direwolf.out")"
  if [[ "$now" == "$last" ]]; then quiet=$((quiet + 1)); else quiet=0; fi
  last=$now
  ((quiet >= 20)) && break
  sleep 0.5
done
expect_eq "the channel fell quiet" 20 "$quiet"
runs_a=$(grep -c 'looking up' "$WORK/a.err")
runs_b=$(grep -c 'looking up' "$WORK/b.err")
echo "lookups: OZ9QTH $runs_a, OZ8QTH $runs_b; frames sent: $last"
((runs_a >= 1 && runs_a <= 2)) && echo "ok: OZ9QTH answered the other station at most twice" ||
  fail "OZ9QTH answered OZ8QTH $runs_a times"
((runs_b <= 2)) && echo "ok: OZ8QTH answered the other station at most twice" || fail "OZ8QTH answered OZ9QTH $runs_b times"
stop_all

# --- velmod on a terminal (a pseudo-terminal on its stdin), an engine that
# takes frames and answers nothing ------------------------------------------
# (New senders: the questions above were answered in this folder, and a
# retry of one is a repeat after a restart too. No resends of the answers
# above, which still await their acks: the frames are counted.)
engine_port=$(free_port)
"$SILENT_ENGINE" "$engine_port" 'OZ1XA>APRS::OZ9QTH   :oz7xyz{11' 'OZ2XB>APRS::OZ9QTH   :oz2kb{12' \
  >"$WORK/silent.out" 2>&1 &
track_pid $!
sleep 0.3
# `script` gives velmod a pseudo-terminal as standard input, as at a console.
(cd "$station" && AGWPE_PORT=$engine_port VELMOD_ANSWER_RESENDS=0 VELMOD_RADIO_FRAMES_PER_MINUTE=120 \
  exec script -qfec "$BIN/velmod 2>$WORK/pty.err" /dev/null >/dev/null) &
track_pid $!
# The answers go to the engine through velmod's own link, whatever the
# engine answers.
wait_for_log "$WORK/pty.err" "question from OZ2XB oz2kb answered" 1 40
expect_eq "both questions were acknowledged" 2 "$(grep -c '^M\|^V .*:ack' "$WORK/silent.out")"
# The answers' copies go out paced (0.5 s apart here), each second copy
# 5 s after its first.
for _ in $(seq 1 100); do
  (($(grep '^V OZ9QTH>' "$WORK/silent.out" | grep -vc ':ack') >= 4)) && break
  sleep 0.1
done
expect_eq "both answered, twice each, through velmod" 4 "$(grep '^V OZ9QTH>' "$WORK/silent.out" | grep -vc ':ack')"
expect_eq "nothing registered with the engine" 0 "$(grep -c '^X ' "$WORK/silent.out")"
stop_all
finish
