#!/usr/bin/env bash
# The people listed decide what is said of them, and no sender or robot
# turns the station into a flood, through a real Dire Wolf: a call the
# operator meant to hide with a typo ("hid", the file saved by an editor
# with a byte order mark and no last line end) stays hidden and is named, a
# station's own request over the air (added as a line of its own, kept
# across a restart, then answered with its town only, also in the long
# form), another's call refused, a blocked sender, and a robot that answers
# every message.
BIN=$1
SEND_AUDIO=$2
source "$(dirname "$0")/lib.sh"

station=$WORK/station
make_station "$station"
printf '\xEF\xBB\xBFOZ2KB hid # asked by letter' >"$station/rcommand/privacy.txt"
printf '\xEF\xBB\xBFN0SPAM*\n' >"$station/rcommand/blocked.txt"
port=$(free_port)
udp=$(free_port)
dw_start "$WORK/dw" "$port" "$udp"
start() {
  velmod_start "$station" "$WORK/velmod.err" AGWPE_PORT="$port" \
    VELMOD_RADIO_FRAMES_PER_MINUTE=120 VELMOD_ANSWER_RESENDS=0 VELMOD_HTTP=off
}
wait_log() { wait_for_log "$WORK/velmod.err" "$@"; }

start
wait_log "listening on the engine"
wait_log "rcommand/privacy.txt holds 1"
expect_match "the typo named with its line and the word meant" \
  'privacy.txt line 1: "OZ2KB hid": "hid" is neither hide nor town \(did you mean hide\?\); OZ2KB is not answered at all' \
  "$(cat "$WORK/velmod.err")"
hear "$udp" 'OZ1ABC>APRS::OZ9QTH   :oz2kb u{1'
wait_log "question from OZ1ABC oz2kb.* answered"
hear "$udp" 'OZ7XYZ-7>APRS::OZ9QTH   :privacy{1' 'OZ2DEF>APRS::OZ9QTH   :privacy OZ2KB{1'
wait_log "acknowledged OZ2DEF {1}"
for _ in $(seq 1 50); do grep -q 'OZ7XYZ town' "$station/rcommand/privacy.txt" && break; sleep 0.1; done
expect_eq "the station's own request kept in the list, a line of its own" \
  $'\xEF\xBB\xBFOZ2KB hid # asked by letter|OZ7XYZ town' "$(tr '\n' '|' <"$station/rcommand/privacy.txt" | sed 's/|$//')"

# Kept across a restart: the long form asked of it gives the call and the town.
velmod_stop
start
wait_log "listening on the engine" 2
hear "$udp" 'OZ3GHI>APRS::OZ9QTH   :oz7xyz u{1'
wait_log "question from OZ3GHI oz7xyz.* answered"

# A blocked sender: neither acknowledged nor answered.
hear "$udp" 'N0SPAM-3>APRS::OZ9QTH   :oz7xyz{1'
wait_log "message from N0SPAM-3"
# A robot that answers every message with one of its own: told how to ask
# once, then acknowledged only.
hear "$udp" 'N0BOT>APRS::OZ9QTH   :Unknown command. Send HELP{1'
wait_log "acknowledged N0BOT {1}"
hear "$udp" 'N0BOT>APRS::OZ9QTH   :Unknown command. Send HELP{2'
wait_log "acknowledged N0BOT {2}"
hear "$udp" 'N0BOT>APRS::OZ9QTH   :Unknown command. Send HELP{3'
wait_log "acknowledged N0BOT {3}"
quiet_channel "$WORK/dw"
velmod_stop
dw_stop

on_air "$WORK/dw" | sed -e 's/^OZ9QTH>APRS,WIDE2-2:://' >"$WORK/on_air.txt"
answers() { grep "^$1 *:" "$WORK/on_air.txt" | grep -v ':ack' | sed -e 's/^[^:]*://' -e 's/{[0-9]*$//' | sort -u | tr '\n' '|' | sed 's/|$//'; }
expect_eq "the call hidden with a typo, asked in the long form" "Not in the list." "$(answers OZ1ABC)"
expect_eq "the station's own request, told in one message" "Privacy: OZ7XYZ is answered with its town only" \
  "$(answers OZ7XYZ-7)"
expect_match "another's call refused" "only for your own call" "$(answers OZ2DEF)"
expect_eq "the town only, the long form asked" "OZ7XYZ - Odense C" "$(answers OZ3GHI)"
expect_eq "the blocked sender: nothing on the air" 0 "$(grep -c '^N0SPAM' "$WORK/on_air.txt")"
expect_eq "the robot: three acks" 3 "$(grep -c '^N0BOT *:ack' "$WORK/on_air.txt")"
expect_eq "the robot: told how to ask once" 1 "$(grep '^N0BOT *:' "$WORK/on_air.txt" | grep -vc ':ack')"
expect_eq "nothing looked up for the robot" 0 "$(grep -c 'looking up N0BOT' "$WORK/velmod.err")"
finish
