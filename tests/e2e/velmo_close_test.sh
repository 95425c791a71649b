#!/usr/bin/env bash
# SIGINT, SIGTERM and SIGHUP while velmo waits close its window: the link is
# closed, nothing more is sent, no log line is written, the status says so.
BIN=$1
source "$(dirname "$0")/lib.sh"

station=$WORK/station
make_station "$station"
port=$(free_port)
dw_start "$WORK/dw" "$port"

# During the first wait: nothing is read or sent.
for sig in TERM INT HUP; do
  (cd "$station" && exec env AGWPE_PORT=$port VELMO_START_DELAY_MS=20000 "$BIN/velmo" oz2kb >"$WORK/out" 2>&1 </dev/null) &
  pid=$!
  sleep 0.3
  kill -s "$sig" "$pid"
  wait "$pid"
  status=$?
  expect_eq "SIG$sig in the first wait: status 128+signal" "$((128 + $(kill -l "$sig")))" "$status"
  expect_eq "SIG$sig in the first wait: nothing shown" "" "$(cat "$WORK/out")"
done

# Between the two sends: one send only.
(cd "$station" && exec env AGWPE_PORT=$port VELMO_START_DELAY_MS=0 VELMO_RESEND_DELAY_MS=20000 "$BIN/velmo" oz2kb >"$WORK/out" 2>&1 </dev/null) &
pid=$!
for _ in $(seq 1 100); do grep -q 'OZ2KB-Karl' "$WORK/out" && break; sleep 0.05; done
sleep 0.3
kill -INT "$pid"
wait "$pid"
expect_eq "SIGINT between the sends: status" 130 $?
wait_for_transmissions "$WORK/dw" 1
sleep 1
dw_stop
mapfile -t frames < <(on_air "$WORK/dw")
expect_eq "SIGINT between the sends: one frame on the air" 1 "${#frames[@]}"
expect_eq "no run was logged" "no log" "$(cat "$station/rcommand/qthserv.txt" 2>/dev/null || echo no log)"
finish
