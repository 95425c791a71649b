#!/usr/bin/env bash
# The owner asks "antal": the count of logged runs goes on the air as a valid
# APRS message, and the log gains the line that ends in it.
BIN=$1
source "$(dirname "$0")/lib.sh"

station=$WORK/station
REQUEST_TEXT=$'OZ1OWN\r\nantal\r\n' make_station "$station"
printf 'earlier run\r\n\r\nlast line without end' >"$station/rcommand/qthserv.txt"
rm "$station/rcommand/qth.dat"
port=$(free_port)
dw_start "$WORK/dw" "$port"

(cd "$station" && AGWPE_PORT=$port VELMO_START_DELAY_MS=0 VELMO_RESEND_DELAY_MS=1000 "$BIN/velmo" Antal >"$WORK/out" 2>"$WORK/err" </dev/null)
expect_eq "exit status" 0 $?
expect_eq "shown" $'OZ1OWN\nantal\nAntal = 3' "$(cat "$WORK/out")"
wait_for_transmissions "$WORK/dw" 2
dw_stop
mapfile -t frames < <(on_air "$WORK/dw")
expect_eq "two frames on the air" 2 "${#frames[@]}"
expect_match "the count as it went on the air" '^OZ9QTH>APRS,WIDE2-2::OZ1OWN   :Antal = 3\{[0-9]+$' "${frames[0]:-}"
expect_eq "decode_aprs sees a message" "APRS Message ${frames[0]##*\{} for \"OZ1OWN\"" "$(aprs_message "${frames[0]:-}")"
expect_match "the log gained the count's line" $'last line without end.+-.+ OZ1OWN   Antal = 3\r$' \
  "$(tail -c 60 "$station/rcommand/qthserv.txt")"
expect_eq "the station file was not touched" "absent" "$(test -e "$station/rcommand/qth.dat" && echo present || echo absent)"
finish
