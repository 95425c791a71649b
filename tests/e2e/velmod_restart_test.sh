#!/usr/bin/env bash
# Acked means answered, in the field. velmod run from a desktop session
# (DISPLAY set, on a real Xvfb): the engine gone while velmo waits puts up no
# window, and the question is answered once the engine is back. velmod killed
# (kill -9) with a question running and one waiting, then started again:
# both answered, each once, one log line each, no second ack. SIGTERM with a
# question waiting: kept, and answered by the next velmod.
BIN=$1
SEND_AUDIO=$2
source "$(dirname "$0")/lib.sh"

display=:$((100 + RANDOM % 400))
Xvfb "$display" -screen 0 640x480x24 -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
track_pid $!
export DISPLAY=$display
for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
# Orphaned velmos (their velmod killed) are stopped too, also on failure:
# those running in this test's station folder, not another test's.
stop_orphans() {
  local pid
  for pid in $(pgrep -f "^$BIN/velmo -- "); do
    [[ "$(readlink "/proc/$pid/cwd")" == "$station" ]] && kill -KILL "$pid" 2>/dev/null
  done
  return 0
}
trap 'stop_orphans; cleanup' EXIT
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
  velmod_start "$station" "$WORK/velmod.err" AGWPE_PORT="$port" VELMOD_HTTP=off VELMO_START_DELAY_MS="${DELAY:-3000}" \
    VELMO_RESEND_DELAY_MS=500 VELMOD_ANSWER_RESENDS=0 VELMOD_RADIO_FRAMES_PER_MINUTE=120
  velmod=$VELMOD
}
said() { grep -c -- "$1" "$WORK/velmod.err"; }

# --- A desktop session: the engine gone while velmo waits --------------------
start_velmod
wait_for_log "$WORK/velmod.err" "listening on the engine"
hear "$udp" 'OZ1ABC>APRS::OZ9QTH   :oz7xyz{1'
wait_for_log "$WORK/velmod.err" "velmo started for OZ1ABC"
wait_for_transmissions "$WORK/dw" 1
dw_stop
wait_for_log "$WORK/velmod.err" "velmo for OZ1ABC oz7xyz ended with status 4" 1 30
expect_eq "no window or message box appeared" 0 "$(windows)"
on_air "$WORK/dw" >"$WORK/on_air.txt"
dw_start "$WORK/dw" "$port" "$udp"
wait_for_log "$WORK/velmod.err" "velmo for OZ1ABC oz7xyz ended with status 0" 1 40
wait_for_transmissions "$WORK/dw" 2
expect_eq "still no window" 0 "$(windows)"
expect_eq "answered once the engine was back" 1 "$(log_lines)"

# --- kill -9 with one question running and one waiting ------------------------
hear "$udp" 'OZ2DEF>APRS::OZ9QTH   :oz2kb{2' 'OZ3GHI>APRS::OZ9QTH   :oz7xyz{3'
wait_for_log "$WORK/velmod.err" "acknowledged OZ3GHI {3}"
wait_for_log "$WORK/velmod.err" "velmo started for OZ2DEF"
# Questions kept: those with a "kept" line and no "settled" line.
kept_now() { awk '$1 == "kept" {k[$2] = $0} $1 == "settled" {delete k[$2]} END {for (i in k) print k[i]}' "$kept"; }
expect_match "both kept, readable" 'kept [0-9]+ .* radio OZ2DEF 2 OZ9QTH oz2kb.*kept [0-9]+ .* radio OZ3GHI 3 OZ9QTH oz7xyz' \
  "$(kept_now | sort -k2n | tr '\n' ' ')"
kill -KILL "$velmod"
wait "$velmod" 2>/dev/null
sleep 4  # the orphaned velmo finds its stream gone: nothing sent, nothing logged
expect_eq "the orphaned velmo logged nothing" 1 "$(log_lines)"
DELAY=200 start_velmod
wait_for_log "$WORK/velmod.err" "velmo for OZ3GHI oz7xyz ended with status 0" 1 60
wait_for_log "$WORK/velmod.err" "velmo for OZ2DEF oz2kb ended with status 0" 1 60
expect_eq "each answered once, one log line each" 3 "$(log_lines)"
expect_eq "taken again, not acknowledged again" "2 1 1" \
  "$(said 'taken again after velmod.s restart') $(said 'acknowledged OZ2DEF') $(said 'acknowledged OZ3GHI')"
expect_eq "nothing kept once answered" "" "$(kept_now)"

# --- SIGTERM with a question waiting ---------------------------------------------
kill "$velmod"; wait "$velmod" 2>/dev/null
DELAY=2000 start_velmod
wait_for_log "$WORK/velmod.err" "listening on the engine" 3
hear "$udp" 'OZ4JKL>APRS::OZ9QTH   :oz2kb{4' 'OZ5MNO>APRS::OZ9QTH   :oz7xyz{5'
wait_for_log "$WORK/velmod.err" "acknowledged OZ5MNO {5}"
kill -TERM "$velmod"
wait "$velmod"
expect_eq "velmod's status after SIGTERM" 0 $?
wait_for_log "$WORK/velmod.err" "1 question acknowledged and not answered yet: kept for velmod's next start"
expect_match "the waiting one kept" 'OZ5MNO 5 OZ9QTH oz7xyz' "$(kept_now)"
DELAY=200 start_velmod
wait_for_log "$WORK/velmod.err" "velmo for OZ5MNO oz7xyz ended with status 0" 1 60
expect_eq "every question acknowledged was answered, and logged once" 5 "$(log_lines)"
wait_for_transmissions "$WORK/dw" 15

# --- The settings' path changed while velmo waits ------------------------------
# velmo reads the new path; velmod refuses its copies (not the path of the
# question's run) and says so on velmo's stream: velmo logs nothing and
# ends with status 4, and the run again answers through the new path. One
# answer, one log line.
kill "$velmod"; wait "$velmod" 2>/dev/null
cp "$station/rcommand/rcsetup.txt" "$WORK/rcsetup.good"
DELAY=2500 start_velmod
wait_for_log "$WORK/velmod.err" "listening on the engine" 5
hear "$udp" 'OZ6PQR>APRS::OZ9QTH   :oz2kb{6'
wait_for_log "$WORK/velmod.err" "velmo started for OZ6PQR"
printf 'OZ9QTH\r\nAPRS,WIDE1-1\r\nOZ1OWN\r\n' >"$station/rcommand/rcsetup.txt"
wait_for_log "$WORK/velmod.err" "velmo for OZ6PQR oz2kb ended with status 4" 1 30
wait_for_log "$WORK/velmod.err" "velmo for OZ6PQR oz2kb ended with status 0" 1 60
expect_eq "one log line for the question changed mid-run" 6 "$(log_lines)"
cp "$WORK/rcsetup.good" "$station/rcommand/rcsetup.txt"
wait_for_transmissions "$WORK/dw" 18
grep -q 'OZ9QTH>APRS,WIDE1-1::OZ6PQR' "$WORK/dw/direwolf.out" && echo "ok: answered through the new path" ||
  fail "OZ6PQR's answer did not go through the new path"
expect_eq "no answer through the old path" 0 "$(grep 'OZ9QTH>APRS,WIDE2-2::OZ6PQR' "$WORK/dw/direwolf.out" | grep -vc ':ack')"
on_air "$WORK/dw" >>"$WORK/on_air.txt"
expect_eq "each answer twice on the air, no more" "2 2 2 2 2 2" \
  "$(for c in OZ1ABC OZ2DEF OZ3GHI OZ4JKL OZ5MNO OZ6PQR; do grep -v ':ack' "$WORK/on_air.txt" | grep -c "::$c "; done | tr '\n' ' ' | sed 's/ $//')"
finish
