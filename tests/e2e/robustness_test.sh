#!/usr/bin/env bash
# Odd paths, full disks, closed pipes and sloppy settings, on the real
# programs: nothing is lost, nothing is reported as success. Devices, FIFOs
# and links are made in the test's own folder; nothing of the machine's is
# touched.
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
log_lines() { [[ -f "$rc/qthserv.txt" ]] && grep -c $'\r$' "$rc/qthserv.txt" || echo 0; }
sent() { grep -c '^\[0L\]' "$WORK/dw/direwolf.out"; }
# Waits until Dire Wolf has sent what it was given (no new frame for 2 s).
quiet_channel() {
  local last=-1 now
  for _ in $(seq 1 60); do
    now=$(sent)
    [[ $now == "$last" ]] && return 0
    last=$now
    sleep 2
  done
}

# --- ordwin writes only regular files ----------------------------------------
list=$station/stations.txt
out=$WORK/out
mkdir -p "$out/real"
"$BIN/ordwin" -o "$out/real/qth.dat" "$list"
printf 'Old;;;;;;;;;;OLD\n' >"$WORK/old.txt"
"$BIN/ordwin" -o "$out/real/qth.dat" "$WORK/old.txt"
ln -s real/qth.dat "$out/link.dat"
"$BIN/ordwin" -o "$out/link.dat" "$list"
expect_eq "-o a symlink: ordwin's status" 0 $?
expect_eq "-o a symlink: the file it points to is replaced" 738 "$(stat -c %s "$out/real/qth.dat")"
expect_eq "-o a symlink: the link stays a link" "real/qth.dat" "$(readlink "$out/link.dat")"
expect_eq "-o a symlink: nothing left over" "qth.dat" "$(ls -A "$out/real")"
ln -s real/missing.dat "$out/dangling.dat"
mkfifo "$out/fifo.dat"
mknod "$out/device.dat" c 1 3 2>/dev/null || mknod "$out/device.dat" b 7 0 2>/dev/null
# case_ordwin WHAT OUTPUT MESSAGE-REGEX: refused, exit 1, nothing changed.
case_ordwin() {
  local before
  before=$(ls -lA --time-style=+%s.%N "$out" "$out/real" | md5sum)
  timeout 10 "$BIN/ordwin" -o "$2" "$list" 2>"$WORK/err"
  expect_eq "-o $1: status" 1 $?
  expect_match "-o $1: message" "$3" "$(cat "$WORK/err")"
  expect_eq "-o $1: nothing changed" "$before" "$(ls -lA --time-style=+%s.%N "$out" "$out/real" | md5sum)"
}
case_ordwin "a dangling symlink" "$out/dangling.dat" "dangling.dat: is a symbolic link to .*missing.dat, which does not exist"
case_ordwin "a FIFO" "$out/fifo.dat" "fifo.dat: is a FIFO, not a regular file"
[[ -e "$out/device.dat" ]] && case_ordwin "a device node" "$out/device.dat" "device.dat: is a (character|block) device, not a regular file"
case_ordwin "an empty name" "" "the output file name is empty"

# --- ordwin's lists: pipes, endless lines, UTF-16 ----------------------------
cp "$out/real/qth.dat" "$WORK/kept.dat"
cat "$list" | "$BIN/ordwin" -o "$out/pipe.dat" /dev/stdin
expect_eq "a UTF-8 list from a pipe: the same station file" "$(md5sum <"$out/real/qth.dat")" "$(md5sum <"$out/pipe.dat")"
printf 'Karl;;;;;Aalborg;;;;;OZ2KB\n\xC6ble;;;;;\xC5rhus;;;;;OZ1AE\n' >"$WORK/cp1252.txt"
"$BIN/ordwin" -o "$out/file.dat" "$WORK/cp1252.txt"
cat "$WORK/cp1252.txt" | "$BIN/ordwin" -o "$out/pipe.dat" /dev/stdin
expect_eq "a windows-1252 list from a pipe: the same station file" "$(md5sum <"$out/file.dat")" "$(md5sum <"$out/pipe.dat")"
printf '\xC3\x86ble;x\n\xC6ble;y\n' | "$BIN/ordwin" -o "$out/real/qth.dat" /dev/stdin 2>"$WORK/err"
expect_eq "UTF-8, then windows-1252, from a pipe: status" 1 $?
expect_match "UTF-8, then windows-1252, from a pipe: message" "line 2 is not UTF-8, but lines before it were" "$(cat "$WORK/err")"
expect_eq "UTF-8, then windows-1252, from a pipe: the old file kept" "$(md5sum <"$WORK/kept.dat")" "$(md5sum <"$out/real/qth.dat")"
timeout 60 "$BIN/ordwin" -o "$out/real/qth.dat" /dev/zero 2>"$WORK/err"
expect_eq "a list that never ends a line: status" 1 $?
expect_match "a list that never ends a line: message" "^ordwin: /dev/zero: line 1 is longer than 268435456 bytes" "$(cat "$WORK/err")"
printf '\xFF\xFEa\0;\0b\0\n\0' >"$WORK/utf16.txt"
"$BIN/ordwin" -o "$out/real/qth.dat" "$WORK/utf16.txt" 2>"$WORK/err"
expect_eq "a UTF-16 list: status" 1 $?
expect_match "a UTF-16 list: message" "utf16.txt: is UTF-16 text" "$(cat "$WORK/err")"
expect_eq "refused lists: the old file kept" "$(md5sum <"$WORK/kept.dat")" "$(md5sum <"$out/real/qth.dat")"

# --- velmo's files: only regular files, never waiting ------------------------
for file in rcsetup.txt Rcommand.txt qth.dat qthserv.txt; do
  mv "$rc/$file" "$WORK/$file.saved" 2>/dev/null || true
  mkfifo "$rc/$file"
  before=$(sent)
  start=$SECONDS
  velmo oz2kb >/dev/null 2>"$WORK/err"
  status=$?
  expect_eq "$file a FIFO: status" 1 "$status"
  expect_match "$file a FIFO: message" "rcommand/$file: is a FIFO, not a regular file" "$(cat "$WORK/err")"
  ((SECONDS - start < 10)) && echo "ok: $file a FIFO: velmo ended at once" || fail "$file a FIFO: velmo waited"
  [[ $file != qthserv.txt ]] && expect_eq "$file a FIFO: nothing sent" "$before" "$(sent)"
  rm "$rc/$file"
  mv "$WORK/$file.saved" "$rc/$file" 2>/dev/null || true
done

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
# case_settings WHAT CONTENT MESSAGE-REGEX: refused, nothing sent or logged.
case_settings() {
  printf '%b' "$2" >"$rc/rcsetup.txt"
  local before_sent before_log
  quiet_channel
  before_sent=$(sent)
  before_log=$(log_lines)
  velmo oz2kb >/dev/null 2>"$WORK/err"
  expect_eq "$1: status" 1 $?
  expect_match "$1: message" "$3" "$(cat "$WORK/err")"
  sleep 0.5
  expect_eq "$1: nothing sent, nothing logged" "$before_sent $before_log" "$(sent) $(log_lines)"
  restore
}
case_settings "nine digipeaters" 'OZ9QTH\r\nAPRS,A,B,C,D,E,F,G,H,I\r\nOZ1OWN\r\n' \
  'rcsetup.txt: line 2 \(destination and path\): the address "APRS,A,B,C,D,E,F,G,H,I" has 9 digipeaters'
case_settings "a space for a comma" 'OZ9QTH\r\nAPRS WIDE2-2\r\nOZ1OWN\r\n' 'rcsetup.txt: line 2 .*"APRS WIDE2-2"'
case_settings "a trailing comma" 'OZ9QTH\r\nAPRS,WIDE2-2,\r\nOZ1OWN\r\n' 'rcsetup.txt: line 2 .*"APRS,WIDE2-2,"'
case_settings "a bad call sign" 'OZ9QTH-99\r\nAPRS\r\nOZ1OWN\r\n' 'rcsetup.txt: line 1 .*"OZ9QTH-99" is not a valid AX.25 call sign'
case_settings "a bad owner" 'OZ9QTH\r\nAPRS\r\nthe owner\r\n' 'rcsetup.txt: line 3 .*"the owner" is not a valid AX.25 call sign'
(cd "$station" && AGWPE_PORT=abc "$BIN/velmo" oz2kb </dev/null >/dev/null 2>"$WORK/err")
expect_eq "velmo, AGWPE_PORT=abc: status" 2 $?
expect_match "velmo, AGWPE_PORT=abc: message" 'AGWPE_PORT="abc" is not a whole number from 1 to 65535' "$(cat "$WORK/err")"

# --- Closed pipes -------------------------------------------------------------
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
(cd "$station" && exec env AGWPE_PORT=$port VELMO_START_DELAY_MS=0 VELMO_RESEND_DELAY_MS=500 "$BIN/velmod" \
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
