#!/usr/bin/env bash
# velmo answers a question through a real Dire Wolf: both transmissions,
# decoded from the audio, are the same valid APRS message to the asking
# station, from the registered call sign, through the configured path plus
# request slot 3.
BIN=$1
source "$(dirname "$0")/lib.sh"

station=$WORK/station
REQUEST_TEXT=$'; asked on the air\r\nOZ1ABC\r\nqth oz7xyz\r\nWIDE1-1\r\nu\r\n14:41\r\n' make_station "$station"
port=$(free_port)
dw_start "$WORK/dw" "$port"

start=$SECONDS
(cd "$station" && AGWPE_PORT=$port VELMO_START_DELAY_MS=200 VELMO_RESEND_DELAY_MS=1500 \
  "$BIN/velmo" oz7xyz >"$WORK/out" 2>"$WORK/err" </dev/null)
expect_eq "velmo exit status" 0 $?
expect_eq "what velmo showed" $'OZ1ABC\nqth oz7xyz\nWIDE1-1\nu\n14:41\nOZ7XYZ - Jens Hansen - Storegade 1 - 5000 Odense C' \
  "$(cat "$WORK/out")"
expect_eq "nothing on standard error" "" "$(cat "$WORK/err")"
wait_for_transmissions "$WORK/dw" 2
# A key given in UTF-8 is found, and the log holds windows-1252.
printf 'OZ1ABC\r\n' >"$station/rcommand/Rcommand.txt"
(cd "$station" && AGWPE_PORT=$port VELMO_START_DELAY_MS=0 VELMO_RESEND_DELAY_MS=0 "$BIN/velmo" 'oz1æø' \
  >"$WORK/out8" 2>/dev/null </dev/null)
expect_eq "UTF-8 key found, answer shown in UTF-8" "OZ1ÆØ-Åse-Århus C" "$(tail -n 1 "$WORK/out8")"
expect_eq "the log holds windows-1252" $'OZ1ABC   OZ1\xc6\xd8-\xc5se-\xc5rhus C\r' \
  "$(tail -n 1 "$station/rcommand/qthserv.txt" | cut -d' ' -f2-)"
wait_for_transmissions "$WORK/dw" 4
dw_stop

mapfile -t frames < <(on_air "$WORK/dw")
expect_eq "frames decoded from the audio" 4 "${#frames[@]}"
expect_match "the reply as it went on the air" \
  '^OZ9QTH>APRS,WIDE2-2,WIDE1-1::OZ1ABC   :OZ7XYZ - Jens Hansen - Storegade 1 - 5000 Odense C\{([1-9]|1[0-9]|20)$' \
  "${frames[0]:-}"
expect_eq "both transmissions identical" "${frames[0]:-}" "${frames[1]:-none}"
number=${frames[0]##*\{}
expect_eq "decode_aprs sees a message" "APRS Message $number for \"OZ1ABC\"" "$(aprs_message "${frames[0]:-}")"
expect_match "the run logged its line" $'^.+-.+ OZ1ABC   OZ7XYZ - Jens Hansen - Storegade 1 - 5000 Odense C\r$' \
  "$(head -n 1 "$station/rcommand/qthserv.txt")"
finish
