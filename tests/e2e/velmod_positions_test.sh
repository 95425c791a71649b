#!/usr/bin/env bash
# "Where is it now?" through a real Dire Wolf: a handheld's Mic-E position
# is heard on the air, then another station asks "CALL p", and the answer
# on the air carries its locator, the distance and the compass point from
# the station. A station that gave its latitude in whole degrees and its
# longitude in full stays in its own locator square. A kept file with
# lines that are none (a latitude of nan, a time centuries ago) is read
# with those lines named and dropped, the rest kept.
BIN=$1
SEND_AUDIO=$2
source "$(dirname "$0")/lib.sh"

station=$WORK/station
make_station "$station"
now=$(date +%s)
printf '%s\n' "OZ7OLD 55.5 10.5 0 $((now - 3630)) radio" "OZ7NAN nan 10.5 0 $now radio" \
  "OZ7ANC 55.5 10.5 0 -6000000000 radio" >"$station/rcommand/velmod-positions.txt"
port=$(free_port)
udp=$(free_port)
dw_start "$WORK/dw" "$port" "$udp"
velmod_start "$station" "$WORK/velmod.err" AGWPE_PORT="$port" VELMOD_POSITION=55.3959,10.3883 \
  VELMOD_RADIO_FRAMES_PER_MINUTE=120 VELMOD_ANSWER_RESENDS=0 VELMOD_HTTP=off
wait_for_log "$WORK/velmod.err" "listening on the engine"
kept=rcommand/velmod-positions.txt
expect_eq "the kept file's lines that are none named and dropped" \
  "$kept: line 2 \"OZ7NAN nan 10.5 0 $now radio\": the latitude \"nan\" is no number: dropped|$kept: line 3 \"OZ7ANC 55.5 10.5 0 -6000000000 radio\": the time heard \"-6000000000\" is before 2000: dropped|$kept: 1 stations' last positions, 2 lines that are none dropped|" \
  "$(grep -o "$kept: .*" "$WORK/velmod.err" | tr '\n' '|')"
# Mic-E: N 55 20.00, E 010 20.50 (the latitude in the destination).
hear "$udp" 'OZ1ABC-7>UU2P00,WIDE1-1:`&0Nl!/>' 'OZ5AMB>APRS,WIDE1-1:!49  .  N/07159.99W-'
sleep 1
hear "$udp" 'OZ2DEF>APRS::OZ9QTH   :oz1abc p{4'
wait_for_log "$WORK/velmod.err" "acknowledged OZ2DEF {4}"
hear "$udp" 'OZ3GHI>APRS::OZ9QTH   :oz5amb p{5' 'OZ4JKL>APRS::OZ9QTH   :oz7old p{6'
wait_for_log "$WORK/velmod.err" "acknowledged OZ4JKL {6}"
quiet_channel "$WORK/dw"
velmod_stop
dw_stop

on_air "$WORK/dw" | sed -e 's/^OZ9QTH>APRS,WIDE2-2:://' >"$WORK/on_air.txt"
expect_eq "the answer: the SSID heard, its locator, distance and bearing" \
  "OZ2DEF   :OZ1ABC-7 JO55EI 8 km SW of OZ9QTH, just now" \
  "$(grep '^OZ2DEF *:' "$WORK/on_air.txt" | grep -v ':ack' | sed -e 's/{[0-9]*$//' | sort -u)"
expect_eq "nothing looked up for it" 0 "$(grep -c 'looking up OZ2DEF' "$WORK/velmod.err")"
expect_eq "whole degrees of latitude: the sender's square, a distance in hundreds" \
  "OZ3GHI   :OZ5AMB FN49 5300 km NW of OZ9QTH, just now" \
  "$(grep '^OZ3GHI *:' "$WORK/on_air.txt" | grep -v ':ack' | sed -e 's/{[0-9]*$//' | sort -u)"
expect_eq "a station kept before the start" "OZ4JKL   :OZ7OLD JO55GM 14 km NE of OZ9QTH, 60 min ago" \
  "$(grep '^OZ4JKL *:' "$WORK/on_air.txt" | grep -v ':ack' | sed -e 's/{[0-9]*$//' | sort -u)"
finish
