#!/usr/bin/env bash
# velmod on APRS-IS with real Dire Wolfs as IGates of the stand-in server: a
# question heard on the radio by an IGate reaches an APRS-IS-only velmod,
# and its ack and answer come back on that IGate's air (decoded from the
# transmitted audio by atest); velmod on both links, hearing one question
# on its radio and again through the IGate, answers it once.
BIN=$1
SEND_AUDIO=$2
source "$(dirname "$0")/lib.sh"

station=$WORK/station
make_station "$station"
rc=$station/rcommand
server_port=$(free_port)
"$BIN/aprs_is_server" "$server_port" T2TEST >"$WORK/server.out" 2>&1 &
track_pid $!
wait_for_port "$server_port"

# The IGate: Dire Wolf logged in as OZ5IG, passing what it hears to the
# server and messages for stations it heard back to its air.
ig_port=$(free_port)
ig_udp=$(free_port)
DW_MYCALL=OZ5IG DW_EXTRA="IGSERVER 127.0.0.1:$server_port
IGLOGIN OZ5IG $(aprs_is_passcode OZ5IG)
IGTXVIA 0 WIDE1-1" dw_start "$WORK/ig" "$ig_port" "$ig_udp"
track_pid "$DW_PID"
DW_PID=""
wait_for_log "$WORK/server.out" "login OZ5IG verified"

start_velmod() {  # start_velmod NAME [VARIABLE=VALUE...]
  local name=$1
  shift
  velmod_start "$station" "$WORK/$name.err" "$@" VELMOD_APRSIS="127.0.0.1:$server_port" \
    VELMOD_APRSIS_PASSCODE="$(aprs_is_passcode OZ9QTH)" VELMOD_HTTP=off
  velmod=$VELMOD
  wait_for_log "$WORK/$name.err" "APRS-IS login as OZ9QTH verified"
}

# --- Heard by the IGate, answered by an APRS-IS-only velmod ----------------
start_velmod internet VELMOD_ENGINE=off
sleep 8  # Dire Wolf uploads from 7 s after its login
hear "$ig_udp" 'OZ1ABC>APRS,WIDE1-1::OZ9QTH   :oz7xyz{5'
wait_for_log "$WORK/internet.err" "acknowledged OZ1ABC {5} on APRS-IS"
wait_for_log "$WORK/internet.err" "question from OZ1ABC oz7xyz answered" 1 40
expect_match "the IGate gated the question with its q construct" \
  '> OZ9QTH: OZ1ABC>APRS,WIDE1-1,qAR,OZ5IG::OZ9QTH   :oz7xyz\{5' "$(cat "$WORK/server.out")"
# The asker on the radio acknowledges nothing here: the second copy comes 31 s
# after the first, past the servers' 30 s duplicate check.
wait_for_log "$WORK/internet.err" "second copy of the answer sent over APRS-IS" 1 45
wait_for_transmissions "$WORK/ig" 3
air=$(on_air "$WORK/ig")
echo "$air"
expect_match "the ack on the IGate's air" '\}OZ9QTH>APZVLM,TCPIP,OZ5IG\*::OZ1ABC   :ack5' "$air"
expect_eq "the answer on the IGate's air, twice" 2 \
  "$(grep -c '}OZ9QTH>APZVLM,TCPIP,OZ5IG\*::OZ1ABC   :OZ7XYZ.*{' <<<"$air")"
expect_eq "answered and logged once" 1 "$(log_lines)"
kill "$velmod"; wait "$velmod" 2>/dev/null

# --- Both links: heard on velmod's own radio and through the IGate ---------
dw_port=$(free_port)
dw_udp=$(free_port)
dw_start "$WORK/dw" "$dw_port" "$dw_udp"
start_velmod both AGWPE_PORT=$dw_port
wait_for_log "$WORK/both.err" "listening on the engine"
ig_before=$(sent_frames "$WORK/ig")
hear "$dw_udp" 'OZ2DEF>APRS,WIDE1-1::OZ9QTH   :oz2kb{6'
hear "$ig_udp" 'OZ2DEF>APRS,WIDE1-1::OZ9QTH   :oz2kb{6'
wait_for_log "$WORK/both.err" "duplicate from OZ2DEF {6} on APRS-IS: not answered again"
wait_for_log "$WORK/both.err" "question from OZ2DEF oz2kb answered" 1 40
wait_for_transmissions "$WORK/dw" 3
quiet_channel "$WORK/ig"
expect_eq "one question both ways: answered and logged once" 2 "$(log_lines)"
expect_eq "looked up once" 1 "$(grep -c 'looking up OZ2DEF' "$WORK/both.err")"
radio=$(on_air "$WORK/dw")
expect_eq "on velmod's radio: the ack and two answer copies" 3 "$(grep -c 'OZ9QTH>APRS,WIDE2-2::OZ2DEF   :' <<<"$radio")"
expect_match "the APRS-IS copy acknowledged on its link too" "acknowledged OZ2DEF \{6\} on APRS-IS" "$(cat "$WORK/both.err")"
igate_air=$(on_air "$WORK/ig")
expect_eq "nothing but that ack on the IGate's air" 1 \
  "$(($(sent_frames "$WORK/ig") - ig_before))"
expect_match "the ack gated to the IGate's air" '\}OZ9QTH>APZVLM,TCPIP,OZ5IG\*::OZ2DEF   :ack6' "$igate_air"
finish
