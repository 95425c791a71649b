#!/usr/bin/env bash
# What the asker receives, through a real Dire Wolf with two radios (two
# audio devices: channels 0 and 2, the AGW engine's ports 0 and 2), decoded
# from each radio's transmitted audio by atest: a question heard on port 2
# is acknowledged and answered on port 2 alone; a long answer goes out in
# numbered parts of at most 67 characters; parts not acknowledged go out
# again 31 s after their last copy; an ack settles its part; an answer
# awaiting its ack is still awaited after velmod restarts; the page counts
# what was delivered and what each port heard and sent.
BIN=$1
SEND_AUDIO=$2
source "$(dirname "$0")/lib.sh"

station=$WORK/station
make_station "$station"
cat >"$station/long.txt" <<'LIST'
Jens Peter Hansen-Sorensen;;Lyngbyvej 120, 3. th. c/o Nielsen;;2100;Kobenhavn Oesterbro;;;;;OZ7XYZ;;
LIST
"$BIN/ordwin" -o "$station/rcommand/qth.dat" "$station/long.txt" 2>/dev/null

# Dire Wolf with two audio devices, each a radio of its own.
dw=$WORK/dw
mkdir -p "$dw"
port=$(free_port)
udp0=$(free_port)
udp1=$(free_port)
http=$(free_port)
cat >"$dw/dw.conf" <<CONF
ADEVICE0 UDP:$udp0 tx0
ARATE 44100
CHANNEL 0
MYCALL N0CALL
MODEM 1200
ADEVICE1 UDP:$udp1 tx1
CHANNEL 2
MYCALL N0CALL
MODEM 1200
AGWPORT $port
KISSPORT 0
CONF
cat >"$dw/asound.conf" <<CONF
pcm.tx0 { type file slave.pcm "null" file "$dw/tx0.raw" format "raw" }
pcm.tx1 { type file slave.pcm "null" file "$dw/tx1.raw" format "raw" }
CONF
ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$dw/asound.conf" direwolf -c "$dw/dw.conf" -t 0 \
  >>"$dw/direwolf.out" 2>&1 </dev/null &
DW_PID=$!
wait_for_port "$port"

start_velmod() {
  velmod_start "$station" "$WORK/velmod.err" AGWPE_PORT="$port" VELMOD_HTTP="127.0.0.1:$http" \
    VELMO_START_DELAY_MS=200
  velmod=$VELMOD
}
# radio N: the frames that went out on audio device N, decoded.
radio() {
  [[ -s "$dw/tx$1.raw" ]] || return 0
  raw_to_wav "$dw/tx$1.raw" "$dw/tx$1.wav"
  atest -B 1200 "$dw/tx$1.wav" 2>&1 | sed 's/\x1b\[[0-9;]*[a-zA-Z]//g' | sed -n 's/^\[0[^]]*\] //p'
}
# sent_on CHANNEL: how many frames Dire Wolf sent on that channel.
sent_on() { grep -c "^\[$1L\]" "$dw/direwolf.out"; }
wait_sent_on() {  # CHANNEL COUNT SECONDS
  for _ in $(seq 1 $(($3 * 10))); do
    (($(sent_on "$1") >= $2)) && { sleep 2; return 0; }
    sleep 0.1
  done
  fail "channel $1 never sent $2 frames"
}

start_velmod
wait_for_log "$WORK/velmod.err" "listening on the engine"
expect_eq "velmod says what its callbook holds" 1 "$(grep -c 'the callbook ./rcommand/qth.dat holds 1 station$' "$WORK/velmod.err")"
hear "$udp1" 'OZ1ABC>APRS,WIDE1-1::OZ9QTH   :oz7xyz u{12'
wait_for_log "$WORK/velmod.err" "velmo for OZ1ABC oz7xyz ended with status 0" 1 40
wait_sent_on 2 5 20
expect_eq "nothing on the other radio" 0 "$(sent_on 0)"
radio 1 >"$WORK/first.txt"
parts=$(grep -v ':ack' "$WORK/first.txt" | sed 's/^OZ9QTH>APRS,WIDE2-2:://')
expect_eq "the ack, on the port it was asked on" "OZ9QTH>APRS,WIDE2-2::OZ1ABC   :ack12" "$(head -n 1 "$WORK/first.txt")"
expect_eq "the long answer in two parts, each twice, in order" \
  "OZ1ABC   :1/2 OZ7XYZ - Jens Peter Hansen-Sorensen - Lyngbyvej 120, 3. th. c/o|OZ1ABC   :2/2 Nielsen - 2100 Kobenhavn Oesterbro|OZ1ABC   :1/2 OZ7XYZ - Jens Peter Hansen-Sorensen - Lyngbyvej 120, 3. th. c/o|OZ1ABC   :2/2 Nielsen - 2100 Kobenhavn Oesterbro" \
  "$(sed 's/{[0-9]*$//' <<<"$parts" | tr '\n' '|' | sed 's/|$//')"
longest=$(sed -e 's/^OZ1ABC   ://' -e 's/{[0-9]*$//' <<<"$parts" | awk '{ if (length($0) > n) n = length($0) } END { print n }')
expect_eq "no part longer than 67 characters" 1 "$((longest <= 67))"
first=$(head -n 1 <<<"$parts" | sed 's/.*{//')
second=$(sed -n 2p <<<"$parts" | sed 's/.*{//')
expect_eq "each part numbered of its own" 1 "$((first != second))"

# Not acknowledged: both parts again 31 s after their last copy. Then the
# asker acknowledges the first part.
wait_sent_on 2 7 45
radio 1 >"$WORK/resent.txt"
expect_eq "both parts sent again" 2 "$(($(grep -vc ':ack' "$WORK/resent.txt") - 4))"
hear "$udp1" "OZ1ABC>APRS::OZ9QTH   :ack$first"
wait_for_log "$WORK/velmod.err" "the answer {$first} to OZ1ABC delivered"

json=$(curl -s --max-time 10 "http://127.0.0.1:$http/status.json")
expect_match "the page: port 2 heard the question and the ack, and sent our ack, the copies and the resends" \
  '"ports":\[\{"port":2,"heard":2,"sent":7\}\]' "$json"
expect_match "the page: one part delivered" '"delivered":1' "$json"
expect_match "the page: the callbook, its entries and when it was compiled" \
  '"callbook":\{"exists":true,"entries":1,"compiled":"[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}","problem":null,"run":null,"sources":\[\]\}' "$json"

# A restart while the second part awaits its ack: it is still awaited.
kill "$velmod"; wait "$velmod" 2>/dev/null
expect_match "the awaited part is kept" "OZ1ABC $second " "$(cat "$station/rcommand/velmod-answers.txt")"
start_velmod
wait_for_log "$WORK/velmod.err" "1 answer part from before the restart awaited"
wait_sent_on 2 8 80
radio 1 >"$WORK/after.txt"
expect_eq "only the unacknowledged part went out again" "OZ9QTH>APRS,WIDE2-2::OZ1ABC   :2/2 Nielsen - 2100 Kobenhavn Oesterbro{$second" \
  "$(tail -n 1 "$WORK/after.txt")"
expect_eq "the first part not again (two copies and one resend)" 3 "$(grep -c "{$first\$" "$WORK/after.txt")"
json=$(curl -s --max-time 10 "http://127.0.0.1:$http/status.json")
expect_match "the page: one part awaiting its ack" '"awaiting_ack":1' "$json"
expect_match "the page after the restart: the resend on port 2" '"ports":\[\{"port":2,"heard":[0-9]+,"sent":1\}\]' "$json"
expect_eq "one request log line for the one answer run" 1 "$(log_lines)"

# A call the callbook does not hold, asked on the other radio: answered
# there, and the page keeps the call asked for.
hear "$udp0" 'OZ2DEF>APRS::OZ9QTH   :oz0zz{3'
wait_for_log "$WORK/velmod.err" "velmo for OZ2DEF oz0zz ended with status 0" 1 40
wait_sent_on 0 3 20
expect_eq "port 0's question answered on port 0" "OZ9QTH>APRS,WIDE2-2::OZ2DEF   :Not in the list." \
  "$(radio 0 | grep -v ':ack' | head -n 1 | sed 's/{[0-9]*$//')"
expect_match "the page: the miss and the call asked for" '"misses":\[\{"time":"[^"]*","call":"oz0zz","sender":"OZ2DEF"\}\]' \
  "$(curl -s --max-time 10 "http://127.0.0.1:$http/status.json")"
finish
