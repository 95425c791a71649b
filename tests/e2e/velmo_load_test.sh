#!/usr/bin/env bash
# Fifty velmo runs started at once in one station folder, the owner's count
# among them: every run leaves one whole log line, and every count is a
# whole number of lines.
BIN=$1
SILENT_ENGINE=$3
source "$(dirname "$0")/lib.sh"

station=$WORK/station
REQUEST_TEXT=$'OZ1OWN\r\n' make_station "$station"
# An engine that takes every registration: fifty runs register one call sign
# at once, which a real engine refuses to all but one.
port=$(free_port)
"$SILENT_ENGINE" --accept "$port" >/dev/null 2>&1 &
track_pid $!
wait_for_port "$port"
pids=()
for i in $(seq 1 50); do
  key=oz2kb
  ((i % 10 == 0)) && key=antal
  (cd "$station" && AGWPE_PORT=$port VELMO_START_DELAY_MS=$((RANDOM % 50)) VELMO_RESEND_DELAY_MS=$((RANDOM % 50)) \
    exec "$BIN/velmo" "$key" >"$WORK/out.$i" 2>/dev/null </dev/null) &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
expect_eq "every run completed" 0 "$failed"

log=$station/rcommand/qthserv.txt
expect_eq "fifty lines" 50 "$(grep -c $'\r$' "$log")"
expect_eq "fifty whole lines" 50 "$(grep -cE $'^[^ ]+ OZ1OWN   (OZ2KB-Karl-Aalborg|Antal = [0-9]+)\r$' "$log")"
expect_eq "nothing but whole lines" "$(stat -c %s "$log")" "$(grep -E $'^[^ ]+ OZ1OWN   (OZ2KB-Karl-Aalborg|Antal = [0-9]+)\r$' "$log" | wc -c)"
counts=$(cat "$WORK"/out.* | sed -n 's/^Antal = //p' | sort -n | tr '\n' ' ')
expect_match "five counts, each of 0 to 49 lines" '^([0-9] |[1-4][0-9] ){5}$' "$counts"
finish
