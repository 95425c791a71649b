#!/usr/bin/env bash
# velmod on APRS-IS alone (VELMOD_ENGINE=off), against the stand-in server:
# an internet station's question acknowledged and answered over APRS-IS, the
# second copy of the answer held 31 s or dropped once the asker acknowledged
# it, an unverified login that sends nothing, the server restarted and the
# link back. (A server gone silent, one that never answers the login and the
# rest of the link's bounds are tested in simulated time: aprs_is_link_test.)
BIN=$1
source "$(dirname "$0")/lib.sh"

station=$WORK/station
make_station "$station"
rc=$station/rcommand
server_port=$(free_port)
start_server() {
  "$BIN/aprs_is_server" "$server_port" T2TEST >>"$WORK/server.out" 2>&1 &
  server=$!
  track_pid "$server"
  wait_for_port "$server_port"
}
start_server
http=$(free_port)
secret=$(aprs_is_passcode OZ9QTH)
velmod_start "$station" "$WORK/velmod.err" VELMOD_ENGINE=off VELMOD_APRSIS="127.0.0.1:$server_port" \
  VELMOD_APRSIS_PASSCODE="$secret" VELMOD_HTTP="127.0.0.1:$http"
velmod=$VELMOD
wait_for_log "$WORK/velmod.err" "APRS-IS login as OZ9QTH verified by T2TEST"
ask() {  # ask CALL NUMBER [--ack]: OZ7XYZ's QTH, asked from the internet
  "$TEST_TOOLS/aprs_is_client.py" "$server_port" "$1" "$(aprs_is_passcode "$1")" --seconds 42 "${@:3}" \
    --send "$1>APRS,TCPIP*::OZ9QTH   :oz7xyz{$2" >"$WORK/$1.out" 2>&1
}

# --- Asked from the internet, answered over APRS-IS -------------------------
ask OZ1ABC 12 --ack &
acker=$!
sleep 3
ask OZ2DEF 34 &
silent=$!
wait "$acker" "$silent"
expect_match "internet question: acknowledged over APRS-IS" \
  $'OZ9QTH>APZVLM,TCPIP\*,qAC,T2TEST::OZ1ABC   :ack12' "$(cat "$WORK/OZ1ABC.out")"
answer=$(grep -c 'OZ9QTH>APZVLM,TCPIP\*,qAC,T2TEST::OZ1ABC   :OZ7XYZ.*{' "$WORK/OZ1ABC.out")
expect_eq "internet question: answered once, the asker acknowledged the answer" 1 "$answer"
expect_match "not acknowledged: the second copy is held" "second copy of the answer to OZ2DEF held for 31 s" \
  "$(cat "$WORK/velmod.err")"
times=$(grep 'OZ2DEF   :OZ7XYZ.*{' "$WORK/OZ2DEF.out" | cut -d' ' -f1 | tr '\n' ' ')
read -r first second _ <<<"$times"
expect_match "no ack from the asker: two copies" '^[0-9.]+ [0-9.]+ $' "$times"
if [[ -n "${second:-}" ]]; then
  gap=$(echo "$second - $first" | bc)
  echo "figure: second copy $gap s after the first"
  expect_eq "the second copy came 31 s after the first (servers drop a twin within 30 s)" 1 \
    "$(echo "$gap >= 30.5 && $gap < 34" | bc)"
fi
expect_eq "both answers logged once each" 2 "$(log_lines)"
status=$(curl -s "http://127.0.0.1:$http/status.json")
expect_match "the page: APRS-IS verified by the server" \
  '"name":"APRS-IS","up":true,"since":"[^"]*","problem":"","server":"T2TEST","login":"verified"' "$status"
expect_match "the page: each event's link" '"sender":"OZ2DEF","link":"APRS-IS"' "$status"
expect_match "the page: the engine is off" '"name":"engine","up":false,[^}]*"problem":"off \(VELMOD_ENGINE=off\)"' "$status"
metrics=$(curl -s "http://127.0.0.1:$http/metrics")
expect_match "metrics per link" 'velmod_link_lines_out_total\{link="APRS-IS"\} [1-9]' "$metrics"
expect_eq "the passcode is never shown" 0 \
  "$(cat "$WORK/velmod.err" <(echo "$status") <(curl -s "http://127.0.0.1:$http/") | grep -c -- "$secret")"

# --- The server restarted: the link comes back, and questions with it ------
kill "$server"; wait "$server" 2>/dev/null
wait_for_log "$WORK/velmod.err" "APRS-IS link lost"
start_server
wait_for_log "$WORK/velmod.err" "APRS-IS link restored" 1 40
wait_for_log "$WORK/velmod.err" "APRS-IS login as OZ9QTH verified" 2 40
"$TEST_TOOLS/aprs_is_client.py" "$server_port" OZ3GHI "$(aprs_is_passcode OZ3GHI)" --seconds 8 --ack \
  --send "OZ3GHI>APRS,TCPIP*::OZ9QTH   :oz2kb{5" >"$WORK/OZ3GHI.out" 2>&1
expect_match "after the restart: answered over APRS-IS" 'OZ9QTH>APZVLM[^:]*::OZ3GHI   :OZ2KB-Karl' \
  "$(cat "$WORK/OZ3GHI.out")"
expect_eq "one connection at a time" 1 "$(grep -c '' <(ss -tn state established "( dport = :$server_port )" | tail -n +2))"
kill "$velmod"; wait "$velmod" 2>/dev/null

# --- An unverified login: said once, nothing sent, nothing taken ------------
velmod_start "$station" "$WORK/unverified.err" VELMOD_ENGINE=off VELMOD_APRSIS="127.0.0.1:$server_port" \
  VELMOD_APRSIS_PASSCODE=12345 VELMOD_HTTP=off
velmod=$VELMOD
wait_for_log "$WORK/unverified.err" "did not verify the login as OZ9QTH: nothing is sent to APRS-IS"
expect_match "unverified: names the setting to fix" "set VELMOD_APRSIS_PASSCODE to the passcode of OZ9QTH" \
  "$(cat "$WORK/unverified.err")"
"$TEST_TOOLS/aprs_is_client.py" "$server_port" OZ4JKL "$(aprs_is_passcode OZ4JKL)" --seconds 4 \
  --send "OZ4JKL>APRS,TCPIP*::OZ9QTH   :oz2kb{6" >"$WORK/OZ4JKL.out" 2>&1
wait_for_log "$WORK/unverified.err" "question from OZ4JKL on APRS-IS not taken (not acknowledged)"
expect_eq "unverified: nothing came back" 0 "$(grep -c 'OZ9QTH>' "$WORK/OZ4JKL.out")"
expect_eq "unverified: said once" 1 "$(grep -c 'did not verify' "$WORK/unverified.err")"
expect_eq "unverified: nothing logged" 3 "$(log_lines)"
finish
