#!/usr/bin/env bash
# velmod's status page in a real browser (Debian's chromium, headless), with
# questions heard by a real Dire Wolf: the station, the link, the answered
# question with its reply, and a chart with a bar for the questions; a hostile
# question shows as text and injects nothing. A taken port costs the page,
# not the answers; VELMOD_HTTP=off listens nowhere.
BIN=$1
SEND_AUDIO=$2
SILENT_ENGINE=$3
source "$(dirname "$0")/lib.sh"


browser() {
  chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$WORK/chrome" "$@" 2>/dev/null
}

station=$WORK/station
make_station "$station"
port=$(free_port)
udp=$(free_port)
http=$(free_port)
dw_start "$WORK/dw" "$port" "$udp"
track_pid "$DW_PID"
DW_PID=""
velmod_start "$station" "$WORK/velmod.err" AGWPE_PORT="$port" \
  VELMOD_HTTP="127.0.0.1:$http" VELMOD_RADIO_FRAMES_PER_MINUTE=120
velmod=$VELMOD
wait_for_log "$WORK/velmod.err" "status page on http://127.0.0.1:$http/"
wait_for_log "$WORK/velmod.err" "listening on the engine"
hear "$udp" 'OZ1ABC>APRS::OZ9QTH   :oz7xyz u{1' 'OZ2DEF>APRS::OZ9QTH   :oz2kb{2' \
  'OZ3EVL>APRS::OZ9QTH   :oz3ev <script>alert(1)</script>{3'
wait_for_log "$WORK/velmod.err" "question from OZ3EVL .* answered"

browser --dump-dom "http://127.0.0.1:$http/" >"$WORK/page.html"
page=$(cat "$WORK/page.html")
expect_match "the page: the station's call sign" '<span id="call">OZ9QTH</span>' "$page"
expect_match "the page: each link, up" \
  '<span class="link up" data-link="engine">engine connected since <span class="t">[0-9-]+ [0-9:]+ [A-Z+0-9-]+, (just now|[0-9]+ min ago)</span></span>' "$page"
expect_match "the page: the answered question with its reply" \
  '<td>OZ1ABC</td><td class="heard">oz7xyz u</td><td>answered: OZ7XYZ - Jens Hansen - Storegade 1 - 5000 Odense C <span class="air">\(utf-8, 67 characters a message, client not known\)</span></td>' "$page"
expect_match "the page: today's count" '<span id="today">3</span>' "$page"
bars=$(grep -o 'class="bar" data-count="[0-9]*"' "$WORK/page.html" | grep -o '[0-9]*' | paste -sd+ | bc)
expect_eq "the page: the chart counts the three questions" 3 "$bars"
expect_eq "the hostile question injected no element" 0 "$(grep -c '<script' "$WORK/page.html")"
expect_match "the hostile question shows as text" '&lt;script&gt;alert\(1\)&lt;/script&gt;' "$page"
browser --screenshot="$WORK/status-page.png" --window-size=760,820 "http://127.0.0.1:$http/" >/dev/null
[[ -s "$WORK/status-page.png" ]] && echo "ok: a screenshot of the page" || fail "no screenshot"
[[ -n "${SCREENSHOTS:-}" ]] && cp "$WORK/status-page.png" "$SCREENSHOTS/"

json=$(curl -s "http://127.0.0.1:$http/status.json")
expect_match "status.json: the same facts" '"station":"OZ9QTH".*"radio_up":true.*"today":3.*"heard":"oz3ev \\u003cscript\\u003ealert\(1\)\\u003c/script\\u003e"' "$json"
metrics=$(curl -s "http://127.0.0.1:$http/metrics")
expect_match "metrics: the link and the counters" 'velmod_link_up 1.*velmod_questions_taken_total 3.*velmod_questions_answered_total 3' \
  "$(tr '\n' ' ' <<<"$metrics")"
expect_eq "anything else: not found" 404 "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$http/etc/passwd")"

# The chart survives a restart of velmod.
velmod_stop "$velmod"
velmod_start "$station" "$WORK/velmod2.err" AGWPE_PORT="$port" VELMOD_HTTP="127.0.0.1:$http"
velmod=$VELMOD
wait_for_log "$WORK/velmod2.err" "status page on"
expect_match "after a restart: the chart's questions are still there" '"today":3' "$(curl -s "http://127.0.0.1:$http/status.json")"
kill "$velmod"
wait "$velmod" 2>/dev/null

# The port taken: velmod says so and answers all the same.
"$SILENT_ENGINE" "$http" >/dev/null 2>&1 &
track_pid $!
sleep 0.3
velmod_start "$station" "$WORK/taken.err" AGWPE_PORT="$port" \
  VELMOD_HTTP="127.0.0.1:$http" VELMOD_RADIO_FRAMES_PER_MINUTE=120
velmod=$VELMOD
wait_for_log "$WORK/taken.err" "listening on the engine"
expect_match "port taken: a clear message" "cannot serve the status page on 127.0.0.1 port $http.*going on without" \
  "$(cat "$WORK/taken.err")"
hear "$udp" 'OZ4GHI>APRS::OZ9QTH   :oz2kb{4'
wait_for_log "$WORK/taken.err" "question from OZ4GHI oz2kb answered"
kill "$velmod"
wait "$velmod" 2>/dev/null

# VELMOD_HTTP=off: nothing listens.
velmod_start "$station" "$WORK/off.err" AGWPE_PORT="$port" VELMOD_HTTP=off
velmod=$VELMOD
wait_for_log "$WORK/off.err" "listening on the engine"
expect_eq "VELMOD_HTTP=off: no listening socket at all" "" \
  "$(ss -ltnpH | grep "pid=$velmod," | awk '{print $4}' | tr '\n' ' ' | sed 's/ $//')"
expect_eq "VELMOD_HTTP=off: no page" 0 "$(grep -c 'status page' "$WORK/off.err")"
(cd "$station" && VELMOD_HTTP=nonsense "$BIN/velmod" </dev/null >/dev/null 2>"$WORK/bad.err")
expect_eq "a bad VELMOD_HTTP: status 2" 2 $?
stop_all
finish
