#!/usr/bin/env bash
# Exactly once across faults: the real velmod under a steady stream of
# questions over a KISS TNC, killed with SIGKILL and SIGTERM at random
# moments and started again, also while it looks a question up (the
# callbook's 900 stations come after 400,000 others, so that each lookup
# takes a while), for about two minutes (tests/tools/crash_points.py). Every acknowledged question is answered
# on the air exactly once, with one request log line, or said to be given
# up; nothing unacknowledged is answered. bench/crash-points runs it longer.
BIN=$1
source "$(dirname "$0")/lib.sh"

station=$WORK/station
mkdir -p "$station/rcommand"
printf 'OZ9QTH\r\nAPRS,WIDE2-2\r\nOZ1OWN\r\n' >"$station/rcommand/rcsetup.txt"
for i in $(seq 1 900); do echo "Name$i Surname;;Street $i;;5000;Town;;;;;OZ${i}Q;;"; done >"$WORK/list.txt"
"$BIN/ordwin" -o "$WORK/stations.dat" "$WORK/list.txt"
# Stations Z0 to Z399999 first, none of them asked for: a record is 246 bytes.
python3 -c '
import sys
out = sys.stdout.buffer
for i in range(400000):
    out.write(("%-35s" % "Filler Station").encode() + b" " * (35 + 35 + 20 + 4 + 20 + 20 + 35 + 4 + 20) +
              ("%-7s" % ("Z%d" % i)).encode() + b" " * 11)
' >"$station/rcommand/qth.dat"
cat "$WORK/stations.dat" >>"$station/rcommand/qth.dat"
python3 "$TEST_TOOLS/crash_points.py" "$BIN" "$station" "${CRASH_SECONDS:-75}" >"$WORK/table.txt"
status=$?
cat "$WORK/table.txt"
expect_eq "every acknowledged question answered once or said; nothing else answered" 0 "$status"
expect_match "questions were acknowledged across the faults" 'acknowledged +[1-9]' "$(cat "$WORK/table.txt")"
expect_match "velmod was killed" 'velmod SIGKILL +[1-9]' "$(cat "$WORK/table.txt")"
expect_match "velmod was killed in a lookup" 'velmod SIGKILL in a lookup +[1-9]' "$(cat "$WORK/table.txt")"
finish
