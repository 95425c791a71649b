#!/usr/bin/env bash
# Answers on the air as APRS clients show them: through a real Dire Wolf,
# decoded from its transmitted audio by atest. UTF-8 by default, to a
# question asked in UTF-8; windows-1252 with VELMO_AIR_TEXT=windows-1252, to
# a question asked in windows-1252; the request log in windows-1252 either
# way; ASCII with VELMO_AIR_TEXT=ascii, letters without their accents.
# "help" answered by velmod with how to ask, and nothing logged. A
# value of VELMO_AIR_TEXT that cannot be used refused by velmod and velmo.
BIN=$1
SEND_AUDIO=$2
source "$(dirname "$0")/lib.sh"

station=$WORK/station
make_station "$station"
port=$(free_port)
udp=$(free_port)
http=$(free_port)
dw_start "$WORK/dw" "$port" "$udp"
start_velmod() {
  velmod_start "$station" "$WORK/velmod.err" "$@" AGWPE_PORT="$port" VELMOD_HTTP="127.0.0.1:$http" \
    VELMOD_ANSWER_RESENDS=0 VELMOD_RADIO_FRAMES_PER_MINUTE=120
  velmod=$VELMOD
}

start_velmod
wait_for_log "$WORK/velmod.err" "listening on the engine"
hear "$udp" $'OZ2ABC>APRS::OZ9QTH   :oz1\xc3\xa6\xc3\xb8{1'
wait_for_log "$WORK/velmod.err" "question from OZ2ABC .* answered" 1 40
expect_match "a UTF-8 question is looked up in windows-1252, and found" $' OZ2ABC   OZ1\xc6\xd8-' \
  "$(head -n 1 "$station/rcommand/qthserv.txt")"
hear "$udp" 'OZ3ABC>APRS::OZ9QTH   : Help {2'
wait_for_log "$WORK/velmod.err" "from OZ3ABC on radio: answered with how to ask"
expect_eq "how to ask: nothing logged" 1 "$(log_lines)"
expect_match "the page counts it, as a person writes it" '1</span> question of how to ask, ' \
  "$(curl -s --max-time 10 "http://127.0.0.1:$http/")"
kill "$velmod"; wait "$velmod" 2>/dev/null

start_velmod VELMO_AIR_TEXT=windows-1252
wait_for_log "$WORK/velmod.err" "listening on the engine" 2
hear "$udp" $'OZ4ABC>APRS::OZ9QTH   :oz1\xe6\xf8{3'
wait_for_log "$WORK/velmod.err" "question from OZ4ABC .* answered" 1 40
kill "$velmod"; wait "$velmod" 2>/dev/null
expect_eq "the request log in windows-1252 either way" $'OZ2ABC   OZ1\xc6\xd8-\xc5se-\xc5rhus C\r|OZ4ABC   OZ1\xc6\xd8-\xc5se-\xc5rhus C\r' \
  "$(cut -d' ' -f2- "$station/rcommand/qthserv.txt" | tr '\n' '|' | sed 's/|$//')"

start_velmod VELMO_AIR_TEXT=ascii
wait_for_log "$WORK/velmod.err" "listening on the engine" 3
hear "$udp" $'OZ5ABC>APRS::OZ9QTH   :oz1\xc3\xa6\xc3\xb8{4'
wait_for_log "$WORK/velmod.err" "question from OZ5ABC .* answered" 1 40
kill "$velmod"; wait "$velmod" 2>/dev/null

# Values that cannot be used: refused before anything goes on the air.
(cd "$station" && VELMO_AIR_TEXT=latin1 AGWPE_PORT=$port "$BIN/velmod" >/dev/null 2>"$WORK/refused.err" </dev/null)
expect_eq "velmod refuses VELMO_AIR_TEXT=latin1" 2 $?
expect_match "and names it" 'VELMO_AIR_TEXT="latin1" is none of utf-8, windows-1252, iso-8859-1 and ascii' "$(cat "$WORK/refused.err")"
(cd "$station" && VELMO_AIR_TEXT=latin1 "$BIN/velmo" oz2kb >/dev/null 2>"$WORK/refused.err" </dev/null)
expect_eq "velmo refuses it too" 2 $?

wait_for_transmissions "$WORK/dw" 12
dw_stop
on_air "$WORK/dw" >"$WORK/on_air.txt"
answers() { grep -a "::$1 " "$WORK/on_air.txt" | grep -av ':ack' | sed 's/^[^:]*:://; s/{[0-9]*$//' | sort -u; }
expect_eq "UTF-8 on the air by default (both copies)" $'OZ2ABC   :OZ1\xc3\x86\xc3\x98-\xc3\x85se-\xc3\x85rhus C' "$(answers OZ2ABC)"
expect_eq "two copies" 2 "$(grep -a '::OZ2ABC ' "$WORK/on_air.txt" | grep -avc ':ack')"
expect_eq "windows-1252 when set" $'OZ4ABC   :OZ1\xc6\xd8-\xc5se-\xc5rhus C' "$(answers OZ4ABC)"
expect_eq "ASCII when set, as people write without accents" 'OZ5ABC   :OZ1AEO-Ase-Arhus C' "$(answers OZ5ABC)"
expect_eq "how to ask, acknowledged and numbered" \
  'OZ3ABC   :QTH: send a call (OZ1ABC); add " u": long form, " p": last heard' "$(answers OZ3ABC)"
expect_eq "its ack" 1 "$(grep -ac '::OZ3ABC   :ack2$' "$WORK/on_air.txt")"
finish
