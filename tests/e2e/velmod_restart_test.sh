#!/usr/bin/env bash
# Acked means answered, in the field. velmod run from a desktop session
# (DISPLAY set, on a real Xvfb): no window ever appears, and an answer
# waiting for its turn on the channel when the engine goes is sent once the
# engine is back. velmod killed (kill -9) with one answer waiting for its
# turn and one question waiting: both answered, each once, one log line
# each, no second ack. SIGTERM with a question waiting: kept, and answered
# by the next velmod. The channel's budget makes the waits: 20 frames a
# minute, 3 s apart, so that the second of two answers waits 3 s.
BIN=$1
SEND_AUDIO=$2
source "$(dirname "$0")/lib.sh"

display=:$((100 + RANDOM % 400))
Xvfb "$display" -screen 0 640x480x24 -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
track_pid $!
export DISPLAY=$display
for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
# Visible windows but the root.
windows() {
  xdotool search --onlyvisible --name '' 2>/dev/null |
    grep -vx "$(xwininfo -root | awk '/Window id/ {print $4}' | xargs printf '%d')" | wc -l
}

station=$WORK/station
make_station "$station"
kept=$station/rcommand/velmod-questions.txt
port=$(free_port)
udp=$(free_port)
dw_start "$WORK/dw" "$port" "$udp"
start_velmod() {
  # Resends of unacknowledged answers have a test of their own (velmod_delivery).
  velmod_start "$station" "$WORK/velmod.err" AGWPE_PORT="$port" VELMOD_HTTP=off VELMOD_ANSWER_RESENDS=0 \
    VELMOD_RADIO_FRAMES_PER_MINUTE="${FRAMES:-20}"
  velmod=$VELMOD
}
said() { grep -c -- "$1" "$WORK/velmod.err"; }
# Questions kept: those with a "kept" line and no "settled" line.
kept_now() { awk '$1 == "kept" {k[$2] = $0} $1 == "settled" {delete k[$2]} END {for (i in k) print k[i]}' "$kept"; }

# --- A desktop session: the engine gone while an answer waits its turn ------
start_velmod
wait_for_log "$WORK/velmod.err" "listening on the engine"
hear "$udp" 'OZ1ABC>APRS::OZ9QTH   :oz7xyz{1' 'OZ2DEF>APRS::OZ9QTH   :oz2kb{2'
wait_for_log "$WORK/velmod.err" "looking up OZ2DEF"
dw_stop  # before OZ2DEF's answer has had its turn
wait_for_log "$WORK/velmod.err" "engine link lost"
on_air "$WORK/dw" >"$WORK/on_air.txt"
expect_eq "OZ2DEF's answer had not gone yet" 0 "$(grep -v ':ack' "$WORK/on_air.txt" | grep -c '::OZ2DEF ')"
expect_eq "no window or message box appeared" 0 "$(windows)"
dw_start "$WORK/dw" "$port" "$udp"
wait_for_log "$WORK/velmod.err" "question from OZ2DEF oz2kb answered" 1 40
sleep 6  # its second copy, 5 s after the first
expect_eq "still no window" 0 "$(windows)"
expect_eq "each answered once, once the engine was back" 2 "$(log_lines)"

# --- kill -9 with one answer waiting its turn and one question waiting ------
# (a velmod of its own, one frame a minute: the second answer waits long)
kill "$velmod"; wait "$velmod" 2>/dev/null
FRAMES=1 start_velmod
wait_for_log "$WORK/velmod.err" "listening on the engine" 2
hear "$udp" 'OZ3GHI>APRS::OZ9QTH   :oz7xyz{3' 'OZ4JKL>APRS::OZ9QTH   :oz2kb{4' 'OZ5MNO>APRS::OZ9QTH   :oz7xyz{5'
wait_for_log "$WORK/velmod.err" "acknowledged OZ5MNO {5}"
expect_match "all three kept, readable" \
  'kept [0-9]+ .* radio OZ3GHI 3 OZ9QTH oz7xyz.*kept [0-9]+ .* radio OZ4JKL 4 OZ9QTH oz2kb.*kept [0-9]+ .* radio OZ5MNO 5 OZ9QTH oz7xyz' \
  "$(awk '$1 == "kept"' "$kept" | sort -k2n | tr '\n' ' ')"
kill -KILL "$velmod"
wait "$velmod" 2>/dev/null
answered_before=$(log_lines)
FRAMES=120 start_velmod
wait_for_log "$WORK/velmod.err" "question from OZ5MNO oz7xyz answered" 1 60
wait_for_log "$WORK/velmod.err" "request log line of the answer to OZ4JKL begun before the restart is written\$" 1 30
expect_eq "each answered once, one log line each" 5 "$(log_lines)"
expect_eq "OZ4JKL's answer finished by the next velmod, not looked up again" "1 1" \
  "$(said 'kept question from OZ4JKL .*not answered again') $(said 'looking up OZ4JKL')"
expect_eq "OZ5MNO taken again, and none acknowledged again" "1 1 1" \
  "$(said 'kept question from OZ5MNO .* taken again after velmod.s restart') $(said 'acknowledged OZ4JKL') $(said 'acknowledged OZ5MNO')"
echo "figure: $answered_before of the three logged before the kill"
expect_eq "nothing kept once answered" "" "$(kept_now)"

# --- SIGTERM with a question waiting -------------------------------------------
kill "$velmod"; wait "$velmod" 2>/dev/null
start_velmod
wait_for_log "$WORK/velmod.err" "listening on the engine" 4
hear "$udp" 'OZ6PQR>APRS::OZ9QTH   :oz2kb{6' 'OZ7STU>APRS::OZ9QTH   :oz7xyz{7' 'OZ8VWX>APRS::OZ9QTH   :oz2kb{8'
wait_for_log "$WORK/velmod.err" "acknowledged OZ8VWX {8}"
kill -TERM "$velmod"
wait "$velmod"
expect_eq "velmod's status after SIGTERM" 0 $?
wait_for_log "$WORK/velmod.err" "1 question acknowledged and not answered yet: kept for velmod's next start"
expect_match "the waiting one kept" 'OZ8VWX 8 OZ9QTH oz2kb' "$(kept_now)"
expect_eq "the two being answered went out before the stop" 7 "$(log_lines)"
FRAMES=120 start_velmod
wait_for_log "$WORK/velmod.err" "question from OZ8VWX oz2kb answered" 1 60
expect_eq "every question acknowledged was answered, and logged once" 8 "$(log_lines)"

# --- The settings' path changed: the next answer goes through the new one ---
printf 'OZ9QTH\r\nAPRS,WIDE1-1\r\nOZ1OWN\r\n' >"$station/rcommand/rcsetup.txt"
wait_for_log "$WORK/velmod.err" "path APRS,WIDE2-2 -> APRS,WIDE1-1"
hear "$udp" 'OZ9YZA>APRS::OZ9QTH   :oz2kb{9'
wait_for_log "$WORK/velmod.err" "question from OZ9YZA oz2kb answered" 1 40
sleep 6  # its second copy
dw_stop
grep -q 'OZ9QTH>APRS,WIDE1-1::OZ9YZA   :OZ2KB' "$WORK/dw/direwolf.out" && echo "ok: answered through the new path" ||
  fail "OZ9YZA's answer did not go through the new path"
on_air "$WORK/dw" >>"$WORK/on_air.txt"
# Each answer on the air once or twice (a second copy due while the engine
# was gone, or after the kill, may be lost), never more.
counts=$(for c in OZ1ABC OZ2DEF OZ3GHI OZ4JKL OZ5MNO OZ6PQR OZ7STU OZ8VWX OZ9YZA; do
  grep -v ':ack' "$WORK/on_air.txt" | grep -c "::$c "
done | tr '\n' ' ' | sed 's/ $//')
echo "the copies on the air: $counts"
expect_match "each answer on the air, at most twice" '^([12] ){8}[12]$' "$counts"
expect_eq "OZ3GHI once: its second copy waited for the channel past the kill" 1 "$(cut -d' ' -f3 <<<"$counts")"
finish
