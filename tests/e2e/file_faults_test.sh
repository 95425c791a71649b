#!/usr/bin/env bash
# Bad and odd files for velmo and ordwin: each gives a clear message and the
# status the README states, never a crash or a hang, and nothing goes on the
# air from a run stopped by one; FIFOs, devices and links stand where files
# belong (made in the test's own folder); huge lines are refused in
# memory that does not grow with them; a station file replaced by ordwin
# while velmo reads it is seen whole, old or new; ordwin killed at any moment
# leaves the old station file as it was.
BIN=$1
source "$(dirname "$0")/lib.sh"
chmod 755 "$WORK"

station=$WORK/station
make_station "$station"
rc=$station/rcommand
save_station_files "$station"
# A Dire Wolf to see that nothing goes on the air from a run a bad file
# stopped, and that a run it did not stop is answered.
air_port=$(free_port)
air_udp=$(free_port)
dw_start "$WORK/dw" "$air_port" "$air_udp"
velmo_on_air() { (cd "$station" && AGWPE_PORT=$air_port VELMO_START_DELAY_MS=0 VELMO_RESEND_DELAY_MS=200 timeout 20 "$BIN/velmo" "$@" </dev/null); }
sent() { sent_frames "$WORK/dw"; }
port=$air_port
velmo() { (cd "$station" && AGWPE_PORT=$port VELMO_START_DELAY_MS=0 VELMO_RESEND_DELAY_MS=0 timeout 20 "$BIN/velmo" "$@" </dev/null); }
as_other_user() { if [[ $(id -u) == 0 ]]; then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi; }

# case_velmo WHAT STATUS MESSAGE-REGEX: runs velmo oz2kb, checks status and message.
case_velmo() {
  velmo oz2kb >"$WORK/out" 2>"$WORK/err"
  local status=$?
  expect_eq "velmo, $1: status" "$2" "$status"
  expect_match "velmo, $1: message" "$3" "$(cat "$WORK/err")"
  grep -q 'AddressSanitizer\|runtime error' "$WORK/err" && fail "velmo, $1: sanitizer report"
  restore
}
restore() { restore_station_files "$station"; }

for file in rcsetup.txt Rcommand.txt; do
  rm "$rc/$file"
  case_velmo "$file missing" 1 "rcommand/$file: cannot open: No such file"
  rm "$rc/$file" && mkdir "$rc/$file"
  case_velmo "$file is a folder" 1 "rcommand/$file: cannot open: Is a directory"
  chmod 000 "$rc/$file"
  [[ $(id -u) == 0 ]] && chown 0 "$rc/$file"
  chmod 755 "$station" "$rc"
  (cd "$station" && AGWPE_PORT=$port VELMO_START_DELAY_MS=0 VELMO_RESEND_DELAY_MS=0 as_other_user "$BIN/velmo" x \
    </dev/null >/dev/null 2>"$WORK/err")
  expect_eq "velmo, $file unreadable: status" 1 $?
  expect_match "velmo, $file unreadable: message" "rcommand/$file: cannot open: Permission denied" "$(cat "$WORK/err")"
  restore
done
: >"$rc/rcsetup.txt"
case_velmo "empty settings" 1 "rcsetup.txt: has 0 lines; it needs three"
head -c 3000 /dev/urandom | tr -d '\n' >"$rc/rcsetup.txt"
case_velmo "settings of binary junk" 1 "rcsetup.txt: has 1 lines"
printf 'OZ9\0QTH\r\nAPRS\0,WIDE2-2\r\nOZ1OWN\r\n' >"$rc/rcsetup.txt"
case_velmo "NUL bytes in the settings" 1 'rcsetup.txt: line 1 \(the station.s call sign\) "OZ9\?QTH" is not a valid AX.25 call sign'
: >"$rc/Rcommand.txt"
case_velmo "empty request" 0 ""
expect_match "empty request: answered to nine spaces" $'          OZ2KB-Karl-Aalborg\r$' "$(tail -n 1 "$rc/qthserv.txt")"
head -c 100000 /dev/urandom >"$rc/Rcommand.txt"
velmo oz2kb >/dev/null 2>"$WORK/err"
status=$?
[[ $status == 0 || $status == 1 ]] && echo "ok: request of binary junk: status $status" || fail "request of binary junk: status $status"
grep -q 'AddressSanitizer\|runtime error' "$WORK/err" && fail "request of binary junk: sanitizer report"
restore

# A line of 100 MB is refused past the limit of 4096 bytes, in small memory.
for file in rcsetup.txt Rcommand.txt; do
  { printf 'OZ1ABC\r\n'; head -c 100000000 /dev/zero | tr '\0' 'x'; printf '\r\n'; } >"$rc/$file"
  (cd "$station" && AGWPE_PORT=$port VELMO_START_DELAY_MS=0 VELMO_RESEND_DELAY_MS=0 \
    /usr/bin/time -f '%M' -o "$WORK/mem" "$BIN/velmo" oz2kb </dev/null >/dev/null 2>"$WORK/err")
  expect_eq "100 MB line in $file: status" 1 $?
  expect_match "100 MB line in $file: message" "rcommand/$file: line 2 is longer than 4096 bytes" "$(cat "$WORK/err")"
  kb=$(tail -n 1 "$WORK/mem")
  ((kb < 60000)) && echo "ok: 100 MB line in $file: peak memory $kb KB" || fail "100 MB line in $file: peak memory $kb KB"
  restore
done

# Station files.
cp "$rc/qth.dat" "$WORK/qth.good"
head -c 100 /dev/zero >>"$rc/qth.dat"
expect_eq "partial last record: whole records still found" "OZ2KB-Karl-Aalborg" "$(velmo oz2kb 2>/dev/null | tail -n 1)"
rm "$rc/qth.dat" && mkdir "$rc/qth.dat"
case_velmo "qth.dat is a folder" 1 "rcommand/qth.dat: cannot open: Is a directory"
rmdir "$rc/qth.dat"
head -c 24600 /dev/urandom >"$rc/qth.dat"
velmo oz2kb >/dev/null 2>"$WORK/err"
expect_eq "qth.dat of binary junk: answered" 0 $?
cp "$WORK/qth.good" "$rc/qth.dat"

# ordwin on bad lists.
"$BIN/ordwin" -o "$WORK/junk.dat" /dev/null
expect_eq "ordwin, empty list: an empty station file" "0" "$(stat -c %s "$WORK/junk.dat")"
head -c 200000 /dev/urandom >"$WORK/junk.txt"
"$BIN/ordwin" -v -o "$WORK/junk.dat" "$WORK/junk.txt" 2>"$WORK/err"
expect_eq "ordwin, binary junk with NUL bytes: converted as windows-1252" \
  "$(($(tr -cd '\n' <"$WORK/junk.txt" | wc -c) + 1))" "$(($(stat -c %s "$WORK/junk.dat") / 246))"
"$BIN/ordwin" -o "$WORK/junk.dat" "$WORK" 2>"$WORK/err"
expect_eq "ordwin, a folder as the list: status" 1 $?
expect_match "ordwin, a folder as the list: message" 'cannot read: Is a directory' "$(cat "$WORK/err")"

# A station file replaced by ordwin while velmo reads it: each answer comes
# from the old file or the new one, never from a mix.
for i in $(seq 1 60000); do echo "Old $i;;;;;Oldtown;;;;;X$i"; done >"$WORK/old.txt"
echo "Old last;;;;;Oldtown;;;;;LAST" >>"$WORK/old.txt"
for i in $(seq 1 40000); do echo "New $i;;;;;Newtown;;;;;Y$i"; done >"$WORK/new.txt"
echo "New last;;;;;Newtown;;;;;LAST" >>"$WORK/new.txt"
"$BIN/ordwin" -o "$rc/qth.dat" "$WORK/old.txt"
(for _ in $(seq 1 15); do "$BIN/ordwin" -o "$rc/qth.dat" "$WORK/new.txt"; "$BIN/ordwin" -o "$rc/qth.dat" "$WORK/old.txt"; done) &
writer=$!
: >"$WORK/answers"
while kill -0 $writer 2>/dev/null; do velmo last 2>/dev/null | tail -n 1 >>"$WORK/answers"; done
wait $writer
expect_eq "replaced while read: every answer whole" "" "$(grep -v -x -e 'LAST-Old-Oldtown' -e 'LAST-New-Newtown' "$WORK/answers")"
echo "ok: $(wc -l <"$WORK/answers") lookups during 30 replacements"

# ordwin killed at random moments: the old file stays, nothing is left over.
for i in $(seq 1 250000); do echo "Station $i;;Street;;1000;Town;;;;;Z$i"; done >"$WORK/big.txt"
cp "$rc/qth.dat" "$WORK/before.dat"
for ms in 5 20 40 80 120 200; do
  "$BIN/ordwin" -o "$rc/qth.dat" "$WORK/big.txt" &
  pid=$!
  sleep "0.$(printf %03d $ms)"
  kill -KILL $pid 2>/dev/null
  wait $pid 2>/dev/null
  if cmp -s "$WORK/before.dat" "$rc/qth.dat"; then
    echo "ok: killed after $ms ms: old qth.dat intact"
  elif [[ $(stat -c %s "$rc/qth.dat") == $((250000 * 246)) ]]; then
    echo "ok: killed after $ms ms: the conversion had finished"
    cp "$WORK/before.dat" "$rc/qth.dat"
  else
    fail "killed after $ms ms: qth.dat is neither old nor new"
  fi
  expect_eq "killed after $ms ms: nothing left over" "" "$(ls -A "$rc" | grep -v -x -e Rcommand.txt -e qth.dat -e qthserv.txt -e rcsetup.txt)"
done


# --- ordwin writes only regular files ----------------------------------------
list=$station/stations.txt
out=$WORK/outputs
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
# UTF-8 with one windows-1252 line, from a file or a pipe: that line alone is
# read as windows-1252, and named.
printf '\xC3\x86ble;x\n\xC6ble;y\n\xC3\x98;z\n' >"$WORK/mixed.txt"
"$BIN/ordwin" -o "$out/mixed-file.dat" "$WORK/mixed.txt" 2>"$WORK/err"
expect_eq "UTF-8 with a windows-1252 line: status" 0 $?
expect_eq "UTF-8 with a windows-1252 line: the line named" "ordwin: $WORK/mixed.txt: line 2 is not UTF-8; read as windows-1252" "$(head -n 1 "$WORK/err")"
cat "$WORK/mixed.txt" | "$BIN/ordwin" -o "$out/mixed-pipe.dat" /dev/stdin 2>"$WORK/err"
expect_eq "the same from a pipe: status" 0 $?
expect_match "the same from a pipe: the line named" "/dev/stdin: line 2 is not UTF-8" "$(cat "$WORK/err")"
expect_eq "the same from a pipe: the same station file" "$(md5sum <"$out/mixed-file.dat")" "$(md5sum <"$out/mixed-pipe.dat")"
first_fields() { for n in 0 1 2; do dd if="$1" bs=1 skip=$((n * 246)) count=4 2>/dev/null | tr -d ' '; echo; done; }
expect_eq "each line in its own encoding" "$(printf '\xC6ble\n\xC6ble\n\xD8\n')" "$(first_fields "$out/mixed-file.dat")"
# The list itself as the output, however it is named: refused before anything is written.
cp "$WORK/mixed.txt" "$WORK/self.txt"
ln -s self.txt "$WORK/self-link.txt"
for same in "$WORK/self.txt" "$WORK/self-link.txt" "$WORK/../$(basename "$WORK")/self.txt"; do
  "$BIN/ordwin" -o "$same" "$WORK/self.txt" 2>"$WORK/err"
  expect_eq "ordwin -o LIST LIST ($same): status" 1 $?
  expect_match "ordwin -o LIST LIST: message" "is the station list $WORK/self.txt itself" "$(cat "$WORK/err")"
  expect_eq "ordwin -o LIST LIST: the list kept" "$(md5sum <"$WORK/mixed.txt")" "$(md5sum <"$WORK/self.txt")"
done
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
  velmo_on_air oz2kb >/dev/null 2>"$WORK/err"
  status=$?
  expect_eq "$file a FIFO: status" 1 "$status"
  expect_match "$file a FIFO: message" "rcommand/$file: is a FIFO, not a regular file" "$(cat "$WORK/err")"
  ((SECONDS - start < 10)) && echo "ok: $file a FIFO: velmo ended at once" || fail "$file a FIFO: velmo waited"
  [[ $file != qthserv.txt ]] && expect_eq "$file a FIFO: nothing sent" "$before" "$(sent)"
  rm "$rc/$file"
  mv "$WORK/$file.saved" "$rc/$file" 2>/dev/null || true
done

# case_settings WHAT CONTENT MESSAGE-REGEX: refused, nothing sent or logged.
case_settings() {
  printf '%b' "$2" >"$rc/rcsetup.txt"
  local before_sent before_log
  quiet_channel "$WORK/dw"
  before_sent=$(sent)
  before_log=$(log_lines)
  velmo_on_air oz2kb >/dev/null 2>"$WORK/err"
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
finish
