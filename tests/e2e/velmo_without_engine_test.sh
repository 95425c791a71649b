#!/usr/bin/env bash
# velmo with no engine (nothing listening, or no link library): the failure
# message appears and the run goes on to its end, but nothing went out, so
# it ends with status 4 and logs nothing; the environment's bad values and
# broken station folders are refused with a clear message.
BIN=$1
source "$(dirname "$0")/lib.sh"

station=$WORK/station
make_station "$station"
port=$(free_port)
run_velmo() { (cd "$station" && AGWPE_PORT=$port VELMO_START_DELAY_MS=0 VELMO_RESEND_DELAY_MS=0 "$@" </dev/null); }

run_velmo "$BIN/velmo" oz2kb >"$WORK/out" 2>"$WORK/err"
expect_eq "no engine: the run goes on to its end, nothing sent" 4 $?
expect_eq "no engine: shown lines" $'OZ1ABC\nqth OZ7XYZ\n\n\n14:41\nOZ2KB-Karl-Aalborg' "$(cat "$WORK/out")"
expect_match "no engine: the failure message" 'Kan ikke få forbindelse til AGW Packet Engine, kører den \?' "$(cat "$WORK/err")"
expect_match "no engine: the failed sends are reported" 'frame not sent: no link' "$(cat "$WORK/err")"
expect_eq "no engine: nothing is logged" 0 "$(log_lines)"

# A velmo without its library beside it (nor anywhere on the library path).
mkdir "$WORK/alone"
cp "$BIN/velmo" "$WORK/alone/"
run_velmo "$WORK/alone/velmo" 'oz1æø' >"$WORK/out" 2>"$WORK/err"
expect_eq "no library: the run goes on to its end, nothing sent" 4 $?
expect_match "no library: named on standard error" 'cannot load the packet engine library libagwdll32.so' "$(cat "$WORK/err")"
expect_match "no library: the failure message" 'Kan ikke få forbindelse' "$(cat "$WORK/err")"
expect_eq "no library: UTF-8 key found, answer shown in UTF-8" "OZ1ÆØ-Åse-Århus C" "$(tail -n 1 "$WORK/out")"
expect_eq "no library: nothing is logged" 0 "$(log_lines)"

# At a terminal the failure message waits for Enter.
start=$SECONDS
(sleep 2; printf '\n') | script -qfec "cd '$station' && AGWPE_PORT=$port VELMO_START_DELAY_MS=0 VELMO_RESEND_DELAY_MS=0 '$BIN/velmo' oz2kb" /dev/null >"$WORK/tty" 2>&1
expect_eq "at a terminal: the run ends after Enter, nothing sent" 4 $?
((SECONDS - start >= 2)) && echo "ok: at a terminal: it waited for Enter" || fail "at a terminal: it did not wait for Enter"
expect_match "at a terminal: it asked for Enter" 'press Enter' "$(cat "$WORK/tty")"

for bad in "abc" "-1" "1.5" "" "99999999999"; do
  (cd "$station" && VELMO_START_DELAY_MS=$bad "$BIN/velmo" x >/dev/null 2>"$WORK/err" </dev/null)
  expect_eq "VELMO_START_DELAY_MS=\"$bad\" is a usage error" 2 $?
  expect_match "VELMO_START_DELAY_MS=\"$bad\" is named" 'VELMO_START_DELAY_MS' "$(cat "$WORK/err")"
done

# Broken station folders stop the run before anything is sent.
lines_before=$(log_lines)
mv "$station/rcommand/rcsetup.txt" "$station/rcsetup.txt.away"
run_velmo "$BIN/velmo" oz2kb >"$WORK/out" 2>"$WORK/err"
expect_eq "missing settings: exit status" 1 $?
expect_match "missing settings: named" 'rcommand/rcsetup.txt: cannot open: No such file or directory' "$(cat "$WORK/err")"
mv "$station/rcsetup.txt.away" "$station/rcommand/rcsetup.txt"
printf 'OZ1ABCDEFG\r\n' >"$station/rcommand/Rcommand.txt"
run_velmo "$BIN/velmo" oz2kb >"$WORK/out" 2>"$WORK/err"
expect_eq "ten-character caller: exit status" 1 $?
expect_match "ten-character caller: named" 'Rcommand.txt: the asking station "OZ1ABCDEFG" is longer than 9' "$(cat "$WORK/err")"
expect_eq "stopped runs log nothing" "$lines_before" "$(log_lines)"
# Run by hand where there is no station folder: said at once, with what
# velmo is for and what to run instead.
mkdir "$WORK/elsewhere"
start=$SECONDS
(cd "$WORK/elsewhere" && VELMO_START_DELAY_MS=10000 "$BIN/velmo" oz2kb) >"$WORK/out" 2>"$WORK/err" </dev/null
expect_eq "no station folder: exit status" 1 $?
expect_eq "no station folder: at once, not after the delay" 1 "$(((SECONDS - start) < 5 ? 1 : 0))"
expect_match "no station folder: what to run instead" 'no station folder here.*velmo --print CALL' "$(cat "$WORK/err")"
finish
