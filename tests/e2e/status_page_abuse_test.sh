#!/usr/bin/env bash
# The status page on a LAN: 1,100 idle connections, a 1 GB POST, 3 million
# headers and two clients sending a byte a second, all at once, against the
# running velmod. Every question is still acknowledged and answered, the page
# still answers others within a few seconds, pipelined requests get their
# answers in order, and velmod's memory stays bounded.
BIN=$1
SEND_AUDIO=$2
source "$(dirname "$0")/lib.sh"
ABUSE=$(cd "$(dirname "$0")/../tools" && pwd)/http_abuse.py

station=$WORK/station
make_station "$station"
port=$(free_port)
udp=$(free_port)
http=$(free_port)
dw_start "$WORK/dw" "$port" "$udp"
velmod_start "$station" "$WORK/velmod.err" AGWPE_PORT="$port" VELMOD_HTTP="127.0.0.1:$http" \
  VELMOD_RADIO_FRAMES_PER_MINUTE=120
velmod=$VELMOD
wait_for_log "$WORK/velmod.err" "status page on"
wait_for_log "$WORK/velmod.err" "listening on the engine"
rss() { awk '/^VmRSS/ {print $2}' "/proc/$velmod/status"; }
before=$(rss)

# Pipelined requests on one connection: the answers in order.
exec 3<>"/dev/tcp/127.0.0.1/$http"
printf 'GET /metrics HTTP/1.1\r\nHost: x\r\n\r\nGET /nothing HTTP/1.1\r\nHost: x\r\n\r\nGET /status.json HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n' >&3
answers=$(timeout 10 cat <&3 | grep -a '^HTTP/1.1' | tr -d '\r' | tr '\n' '|')
exec 3<&-
expect_eq "pipelined requests answered in order" "HTTP/1.1 200 OK|HTTP/1.1 404 Not Found|HTTP/1.1 200 OK|" "$answers"

(ulimit -n 4096 && python3 "$ABUSE" "$http" 25 >"$WORK/abuse.out" 2>&1) &
abuse=$!
track_pid "$abuse"
sleep 3
for n in 1 2 3; do
  hear "$udp" "OZ${n}ABC>APRS::OZ9QTH   :oz2kb{$n"
  wait_for_log "$WORK/velmod.err" "question from OZ${n}ABC oz2kb answered" 1 40
  start=$(date +%s.%N)
  code=$(curl -s -o /dev/null -w '%{http_code}' --max-time 10 "http://127.0.0.1:$http/status.json")
  echo "figure: the page answered in $(echo "$(date +%s.%N) - $start" | bc) s during the abuse"
  expect_eq "the page during the abuse ($n)" 200 "$code"
done
wait "$abuse"
cat "$WORK/abuse.out"
expect_eq "each question acknowledged once and answered twice" 9 "$(grep -c '^\[0L\]' "$WORK/dw/direwolf.out")"
expect_match "the idle connections were closed" '1100 idle connections: (1[0-9][0-9][0-9]|[2-9][0-9][0-9]) closed' "$(cat "$WORK/abuse.out")"
expect_match "the 1 GB POST was cut off" '1 GB POST: .* cut off by the server' "$(cat "$WORK/abuse.out")"
expect_match "the 3 million headers were cut off" '3 million headers: .* cut off by the server' "$(cat "$WORK/abuse.out")"
peak=$(awk '/^VmHWM/ {print $2}' "/proc/$velmod/status")
echo "figure: velmod's resident memory $before kB before, peak $peak kB"
# The bound: what the abuse added (a sanitized build starts larger).
((peak - before < 16384)) && echo "ok: the abuse added $((peak - before)) kB" || fail "the abuse added $((peak - before)) kB"
expect_eq "velmod still runs" 0 "$(kill -0 "$velmod" 2>/dev/null; echo $?)"
finish
