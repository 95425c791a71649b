#!/usr/bin/env bash
# "Where is it now?" through a real Dire Wolf: a handheld's Mic-E position
# is heard on the air, then another station asks "CALL p", and the answer
# on the air carries its locator, the distance and the compass point from
# the station.
BIN=$1
SEND_AUDIO=$2
source "$(dirname "$0")/lib.sh"

station=$WORK/station
make_station "$station"
port=$(free_port)
udp=$(free_port)
dw_start "$WORK/dw" "$port" "$udp"
velmod_start "$station" "$WORK/velmod.err" AGWPE_PORT="$port" VELMOD_POSITION=55.3959,10.3883 \
  VELMOD_RADIO_FRAMES_PER_MINUTE=120 VELMOD_ANSWER_RESENDS=0 VELMOD_HTTP=off
wait_for_log "$WORK/velmod.err" "listening on the engine"
# Mic-E: N 55 20.00, E 010 20.50 (the latitude in the destination).
hear "$udp" 'OZ1ABC-7>UU2P00,WIDE1-1:`&0Nl!/>'
sleep 1
hear "$udp" 'OZ2DEF>APRS::OZ9QTH   :oz1abc p{4'
wait_for_log "$WORK/velmod.err" "acknowledged OZ2DEF {4}"
quiet_channel "$WORK/dw"
velmod_stop
dw_stop

on_air "$WORK/dw" | sed -e 's/^OZ9QTH>APRS,WIDE2-2:://' >"$WORK/on_air.txt"
expect_eq "the answer: the SSID heard, its locator, distance and bearing" \
  "OZ2DEF   :OZ1ABC-7 JO55EI 8 km SW of OZ9QTH, just now" \
  "$(grep '^OZ2DEF *:' "$WORK/on_air.txt" | grep -v ':ack' | sed -e 's/{[0-9]*$//' | sort -u)"
expect_eq "nothing looked up for it" 0 "$(grep -c 'looking up OZ2DEF' "$WORK/velmod.err")"
finish
