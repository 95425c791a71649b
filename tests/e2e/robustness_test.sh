#!/usr/bin/env bash
# The system's limits and a careless environment, on the real programs:
# full disks, locales far from windows-1252, settings written loosely,
# closed pipes. Nothing is lost, nothing is reported as success. (Bad and
# odd files stand in file_faults_test.sh.)
BIN=$1
SEND_AUDIO=$2
source "$(dirname "$0")/lib.sh"
chmod 755 "$WORK"

station=$WORK/station
make_station "$station"
rc=$station/rcommand
save_station_files "$station"
port=$(free_port)
udp=$(free_port)
dw_start "$WORK/dw" "$port" "$udp"
velmo() { (cd "$station" && AGWPE_PORT=$port VELMO_START_DELAY_MS=0 VELMO_RESEND_DELAY_MS=200 timeout 20 "$BIN/velmo" "$@" </dev/null); }
restore() { restore_station_files "$station"; }
sent() { sent_frames "$WORK/dw"; }

# --- A full disk never leaves half a log line --------------------------------
velmo oz2kb >/dev/null 2>&1
size=$(stat -c %s "$rc/qthserv.txt")
# Fill the log with whole lines to 10 bytes under 4 KiB, then allow files of 4 KiB only.
{ head -c $((4096 - 12 - size)) /dev/zero | tr '\0' '#'; printf '\r\n'; } >>"$rc/qthserv.txt"
full=$(stat -c %s "$rc/qthserv.txt")
(ulimit -f 4 && velmo oz2kb >/dev/null 2>"$WORK/err")
expect_eq "log on a full disk: status" 1 $?
expect_match "log on a full disk: message" "rcommand/qthserv.txt: cannot write the request log" "$(cat "$WORK/err")"
expect_eq "log on a full disk: cut back to where the line began" "$full" "$(stat -c %s "$rc/qthserv.txt")"
velmo oz2kb >/dev/null 2>&1
expect_match "the next run's line stands on a line of its own" $'#\r\n[^#]*OZ2KB-Karl-Aalborg\r$' "$(tail -c 200 "$rc/qthserv.txt")"

# --- The log's date and time in locales far from windows-1252 ---------------
mkdir -p "$WORK/locales"
localedef -i fa_IR -f UTF-8 "$WORK/locales/fa_IR.UTF-8" 2>/dev/null
localedef -i ko_KR -f EUC-KR "$WORK/locales/ko_KR.EUC-KR" 2>/dev/null
for locale in fa_IR.UTF-8 ko_KR.EUC-KR; do
  [[ -d "$WORK/locales/$locale" ]] || { fail "cannot make the locale $locale (is the locales package there?)"; continue; }
  (cd "$station" && LOCPATH=$WORK/locales LC_TIME=$locale AGWPE_PORT=$port VELMO_START_DELAY_MS=0 \
    VELMO_RESEND_DELAY_MS=0 "$BIN/velmo" oz2kb </dev/null >/dev/null 2>&1)
  line=$(tail -n 1 "$rc/qthserv.txt" | iconv -f CP1252 -t UTF-8)
  expect_match "LC_TIME=$locale: the log's date and time in digits 0-9, windows-1252" \
    $'^[0-9].*-.*[0-9].* OZ1ABC   OZ2KB-Karl-Aalborg\r$' "$line"
  expect_eq "LC_TIME=$locale: no digit lost to \"?\"" "" "$(printf '%s' "$line" | grep -o '?[0-9]\|[0-9]?[0-9]')"
done
echo "logged: $(tail -n 2 "$rc/qthserv.txt" | iconv -f CP1252 -t UTF-8 | tr -d '\r' | tr '\n' '|')"

# --- Sloppy settings ----------------------------------------------------------
printf '\xEF\xBB\xBFOZ9QTH \r\nAPRS,WIDE2-2 \r\nOZ1OWN \r\n' >"$rc/rcsetup.txt"
printf 'OZ1OWN\r\n' >"$rc/Rcommand.txt"
lines=$(log_lines)
expect_eq "byte order mark and spaces: the owner's count" "Antal = $lines" "$(velmo antal 2>/dev/null | tail -n 1)"
restore
(cd "$station" && AGWPE_PORT=abc "$BIN/velmo" oz2kb </dev/null >/dev/null 2>"$WORK/err")
expect_eq "velmo, AGWPE_PORT=abc: status" 2 $?
expect_match "velmo, AGWPE_PORT=abc: message" 'AGWPE_PORT="abc" is not a whole number from 1 to 65535' "$(cat "$WORK/err")"
# A handed descriptor that is no socket ends velmo at once, before its delay.
(cd "$station" && AGWPE_FD=0 VELMO_START_DELAY_MS=60000 timeout 10 "$BIN/velmo" oz2kb </dev/null >/dev/null 2>"$WORK/err")
expect_eq "velmo, AGWPE_FD=0: status" 2 $?
expect_match "velmo, AGWPE_FD=0: message" 'AGWPE_FD="0" is not a whole number from 3' "$(cat "$WORK/err")"
(cd "$station" && AGWPE_FD=7 VELMO_START_DELAY_MS=60000 timeout 10 "$BIN/velmo" oz2kb 7</dev/null </dev/null >/dev/null 2>"$WORK/err")
expect_eq "velmo, AGWPE_FD naming a file: status" 2 $?
expect_match "velmo, AGWPE_FD naming a file: message" 'AGWPE_FD="7" names no open socket' "$(cat "$WORK/err")"

# --- Closed pipes -------------------------------------------------------------
quiet_channel "$WORK/dw"
before_sent=$(sent)
before_log=$(log_lines)
(cd "$station" && AGWPE_PORT=$port VELMO_START_DELAY_MS=0 VELMO_RESEND_DELAY_MS=500 "$BIN/velmo" oz2kb </dev/null 2>&1 |
  head -n 1 >/dev/null; echo "${PIPESTATUS[0]}" >"$WORK/status")
expect_eq "velmo KEY | head -n 1: status" 0 "$(cat "$WORK/status")"
wait_for_transmissions "$WORK/dw" $((before_sent + 2))
expect_eq "velmo KEY | head -n 1: sent twice and logged" "$((before_sent + 2)) $((before_log + 1))" "$(sent) $(log_lines)"
dw_stop
dw_start "$WORK/dw2" "$port" "$udp"
# velmod's standard error is a pipe whose reader leaves after one line.
mkfifo "$WORK/velmod.pipe"
(cd "$station" && exec env AGWPE_PORT=$port "$BIN/velmod" \
  </dev/null >/dev/null 2>"$WORK/velmod.pipe") &
velmod=$!
head -n 1 "$WORK/velmod.pipe" >/dev/null
sleep 0.5
hear "$udp" 'OZ1ABC>APRS::OZ9QTH   :oz2kb{3'
wait_for_transmissions "$WORK/dw2" 3
expect_eq "velmod with its stderr closed: still running" 0 "$(kill -0 $velmod 2>/dev/null; echo $?)"
expect_eq "velmod with its stderr closed: acked and answered" 3 "$(grep -c '^\[0L\]' "$WORK/dw2/direwolf.out")"
kill $velmod
wait $velmod
finish
