#!/usr/bin/env bash
# Run inside a Debian guest booted with systemd (tests/e2e/systemd_guest_test.sh),
# as root, from its scenario disk (/scenario): the package installed and
# its service run as an operator runs them. The TNC on the guest's USB
# serial port (/dev/ttyUSB0) is played by the host, steered over /dev/ttyS1:
# "hear SOURCE INFO" out, "sent INFO" back for every frame velmod sends.
# Prints "ok: ..." and "FAIL: ..." lines and, last, "scenario done".
set -uo pipefail
FAILURES=0
ok() { echo "ok: $1"; }
fail() { echo "FAIL: $*"; FAILURES=$((FAILURES + 1)); }
expect_eq() { if [[ "$2" == "$3" ]]; then ok "$1"; else fail "$1: expected [$2], got [$3]"; fi; }
# within SECONDS COMMAND...: until COMMAND succeeds, at most SECONDS.
within() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do ((SECONDS < end)) || return 1; sleep 0.5; done
}
said() { journalctl -q -u velmod --since "@$mark" -o cat | grep -qF -- "$1"; }
expect_said() { if within "${2:-30}" said "$1"; then ok "journal: $1"; else fail "the journal never said \"$1\""; journalctl -u velmod --since "@$mark" -o cat | tail -15; fi; }
mark_now() { mark=$(date +%s); sleep 1; }
setting() { sed -i "/^#\?$1=/d" /etc/velmo/velmod.conf; [[ -n "${2:-}" ]] && echo "$1=$2" >>/etc/velmo/velmod.conf; true; }

# The host name in /etc/hosts, as the Debian installer writes it (sudo looks it up).
grep -q "guest" /etc/hosts || echo "127.0.1.1 guest" >>/etc/hosts
# The TNC's control line: what velmod sent, gathered in /run/sent.
stty -F /dev/ttyS1 raw -echo 115200
exec 7<>/dev/ttyS1
cat <&7 >>/run/sent &
hear() { printf 'hear %s %s\n' "$1" "$2" >&7; }
sent_count() { grep -cF -- "sent $1" /run/sent; }
was_sent() { (($(sent_count "$1") >= ${2:-1})); }
# ask SOURCE TEXT N: a question, again every 5 s until its ack comes (as a
# phone does), at most 60 s.
ask() {
  local padded
  padded=$(printf '%-9s' "$1")
  for _ in $(seq 1 12); do
    hear "$1" ":OZ9QTH-10:$2{$3"
    within 5 was_sent ":$padded:ack$3" && { ok "$1's question {$3} acknowledged"; return 0; }
  done
  fail "$1's question {$3} never acknowledged"
}
# answered SOURCE TEXT SECONDS: both copies of an answer to SOURCE holding
# TEXT went out; the asker acknowledges it.
answered() {
  local padded line number
  padded=$(printf '%-9s' "$1")
  if within "$3" was_sent ":$padded:$2" 2; then
    ok "the answer to $1 went out twice"
    line=$(grep -F -- "sent :$padded:$2" /run/sent | tail -1)
    number=${line##*\{}
    hear "$1" ":OZ9QTH-10:ack${number%%\}*}"
  else
    fail "no answer to $1 holding \"$2\""
  fi
}

# --- Installing ---------------------------------------------------------------
dpkg -i /scenario/velmo_*.deb >/run/dpkg.out 2>&1
expect_eq "the package installs" 0 $?
expect_eq "the user velmo" "velmo" "$(id -un velmo 2>&1)"
expect_eq "the station folder" "velmo velmo" "$(stat -c '%U %G' /var/lib/velmo/rcommand)"
expect_eq "the passcode's file: root and velmo only" "640 root velmo" "$(stat -c '%a %U %G' /etc/velmo/velmod.conf)"
expect_eq "nothing started by installing" "inactive" "$(systemctl is-active velmod)"

# --- The placeholder call sign: failed, with its message, not restarting -----
mark_now
systemctl start velmod
expect_said "still the placeholder call sign N0CALL-10"
sleep 15
expect_eq "the unit stays failed" "failed" "$(systemctl is-active velmod)"
expect_eq "and is not restarted" "NRestarts=0" "$(systemctl show -p NRestarts velmod)"

# --- Set up as README says, with a USB serial TNC -----------------------------
sed -i 's/^N0CALL-10/OZ9QTH-10/; s/^N0CALL\r/OZ1OWN\r/' /etc/velmo/rcsetup.txt
install -m 644 /usr/share/velmo/example-station/stations.txt /tmp/stations.txt
runuser -u velmo -- ordwin -o /var/lib/velmo/rcommand/qth.dat /tmp/stations.txt >/dev/null
expect_eq "ordwin builds the station file as velmo" 0 $?
setting VELMOD_KISS /dev/ttyUSB0
setting VELMO_START_DELAY_MS 3000
setting VELMO_RESEND_DELAY_MS 3000
ls /dev/ttyUSB0 >/dev/null 2>&1 || within 20 test -e /dev/ttyUSB0

# --- sudo velmod --check sees the installed station as the service will -------
# From root's home, with a value systemd reads with its spaces and a shell
# would not; then a value out of range, named with its file and line.
setting VELMOD_BEACON_TEXT "QTH server: send a call sign"
check_out=$(cd /root && velmod --check 2>&1)
expect_eq "velmod --check as root: all hold" 0 $?
expect_eq "the station the unit runs, as its user" 1 \
  "$(grep -c 'the station folder /var/lib/velmo, as user velmo' <<<"$check_out")"
expect_eq "velmod.conf read as systemd reads it" 1 "$(grep -c '/etc/velmo/velmod.conf: read as systemd reads it' <<<"$check_out")"
expect_eq "the TNC opened as velmo" 1 "$(grep -c 'ok: *VELMOD_KISS: the TNC at /dev/ttyUSB0 opens' <<<"$check_out")"
setting VELMOD_QUEUE 5000
check_out=$(cd /var/lib/velmo && velmod --check 2>&1)
expect_eq "a value out of range: status 1" 1 $?
expect_eq "named with the file, the line and its range" 1 "$(grep -cE \
  'PROBLEM: /etc/velmo/velmod.conf line [0-9]+: VELMOD_QUEUE="5000" is not a whole number from 1 to 1000' <<<"$check_out")"
expect_eq "and no help" 0 "$(grep -c 'Usage' <<<"$check_out")"
setting VELMOD_QUEUE
setting VELMOD_BEACON_TEXT

mark_now
systemctl reset-failed velmod
systemctl enable --now velmod 2>/dev/null
expect_said "listening on the TNC (KISS serial, /dev/ttyUSB0 at 9600 baud"
ask N0ABC-7 n0kb 5
answered N0ABC-7 "N0KB" 60
expect_said "delivered" 30

# --- a typo in the privacy list fails safe: the call hidden, the line named ---
mark_now
printf '# asked by letter\nN0KB hid\n' >/var/lib/velmo/rcommand/privacy.txt
expect_said 'privacy.txt line 2: "N0KB hid": "hid" is neither hide nor town (did you mean hide?); N0KB is not answered at all'
ask N0XYZ n0kb 9
answered N0XYZ "Not in the list." 60
page=$(python3 -c 'import urllib.request; print(urllib.request.urlopen("http://127.0.0.1:8073/status.json").read().decode())')
expect_eq "the page shows the line" 1 "$(grep -c 'N0KB hid' <<<"$page")"
rm /var/lib/velmo/rcommand/privacy.txt

# --- the callbook compiled by its weekly service, from the sources named ------
expect_eq "the callbook's weekly timer is on from the install" "enabled" "$(systemctl is-enabled velmo-callbook.timer)"
systemctl start velmo-callbook.service
expect_eq "without /etc/velmo/callbook-sources it does nothing" "ConditionResult=no" \
  "$(systemctl show -p ConditionResult velmo-callbook.service)"
printf 'list /usr/share/velmo/example-station/stations.txt\n' >/etc/velmo/callbook-sources
mark_now
systemctl start velmo-callbook.service
expect_eq "the service compiled the callbook as velmo" "velmo" "$(stat -c %U /var/lib/velmo/rcommand/qth.dat.sources)"
expect_said "made from list /usr/share/velmo/example-station/stations.txt (4 stations" 30
rm /etc/velmo/callbook-sources

# --- the callbook fetched by its service over HTTPS, and a fetch that fails ---
# The FCC's list published on the guest's loopback (tests/tools/list_server.py,
# its self-signed certificate made on the host), trusted by a drop-in that
# gives the fetch --cacert: nothing is trusted system-wide.
python3 /scenario/list_server.py /scenario/pub /scenario/cert.pem /scenario/key.pem /run/list-port /run/list-served 300 \
  </dev/null >/dev/null 2>&1 &
list_server=$!
within 10 test -s /run/list-port || fail "the list server did not start"
fetched() { tail -n 1 /run/list-served 2>/dev/null; }
mkdir -p /etc/systemd/system/velmo-callbook-fetch.service.d
printf '[Service]\nExecStart=\nExecStart=/usr/bin/ordwin --fetch --cacert /scenario/cert.pem /etc/velmo/callbook-sources\n' \
  >/etc/systemd/system/velmo-callbook-fetch.service.d/test-certificate.conf
systemctl daemon-reload
printf 'fcc-uls https://127.0.0.1:%s/l_amat.zip /var/lib/velmo/callbook/l_amat.zip\n' "$(cat /run/list-port)" \
  >/etc/velmo/callbook-sources
mark_now
systemctl start velmo-callbook.service
expect_eq "the fetch, as velmo, into the callbook's folder" "velmo" "$(stat -c %U /var/lib/velmo/callbook/l_amat.zip)"
expect_said "made from fcc-uls /var/lib/velmo/callbook/l_amat.zip (2 stations" 30
systemctl start velmo-callbook.service
expect_eq "the same list again: not downloaded" "/l_amat.zip 304" "$(fetched)"
printf 'fcc-uls https://127.0.0.1:%s/truncated/l_amat.zip /var/lib/velmo/callbook/l_amat.zip\n' "$(cat /run/list-port)" \
  >/etc/velmo/callbook-sources
touch /scenario/pub/l_amat.zip  # newer than the copy in hand: fetched again
mark_now
systemctl start velmo-callbook.service
expect_eq "a truncated download: the fetch unit failed" "Result=exit-code" "$(systemctl show -p Result velmo-callbook-fetch.service)"
expect_said "its fetch failed: cut short" 30
expect_eq "a truncated download: the callbook kept" 2 "$(($(stat -c %s /var/lib/velmo/rcommand/qth.dat) / 246))"
for unit in velmo-callbook velmo-callbook-fetch; do
  score=$(systemd-analyze security "$unit" 2>/dev/null | sed -n "s/.*Overall exposure level for $unit.service: \([0-9.]*\).*/\1/p")
  if awk -v s="$score" 'BEGIN { exit !(s != "" && s <= 1.6) }'; then ok "systemd-analyze security $unit: $score"; else fail "systemd-analyze security $unit: [$score]"; fi
done
kill "$list_server" 2>/dev/null
rm -rf /etc/velmo/callbook-sources /etc/systemd/system/velmo-callbook-fetch.service.d
systemctl daemon-reload
# The example's callbook again, for the questions below.
runuser -u velmo -- ordwin -o /var/lib/velmo/rcommand/qth.dat /tmp/stations.txt >/dev/null

# --- restart with an answer being made and a question waiting ----------------
ask N0DEF n0jh 6
ask N0GHI n0aae 7
within 20 said "looking up N0DEF"
systemctl restart velmod
answered N0DEF "N0JH" 90
answered N0GHI "N0AAE" 90
expect_eq "no second ack after the restart" "1 1" "$(sent_count ':N0DEF    :ack6') $(sent_count ':N0GHI    :ack7')"

# --- stop lets the answer being made go out ------------------------------------
ask N0JKL n0kb 8
within 20 said "looking up N0JKL"
systemctl stop velmod
expect_eq "stop waited for the answer" 2 "$(sent_count ':N0JKL    :N0KB')"
expect_eq "and its request log line" 1 "$(grep -c 'N0JKL' /var/lib/velmo/rcommand/qthserv.txt)"

# --- a device the unit does not allow -----------------------------------------
setting VELMOD_KISS /dev/ttyS2
mark_now
systemctl start velmod
expect_said "/dev/ttyS2: Operation not permitted"
systemctl stop velmod

# --- Dire Wolf, Debian's own direwolf.service, as README says -----------------
cat >/etc/direwolf.conf <<'CONF'
ADEVICE null null
CHANNEL 0
MYCALL OZ9QTH-1
MODEM 1200
AGWPORT 8000
KISSPORT 8001
CONF
systemctl start direwolf
within 20 bash -c "ss -ltn | grep -q ':8000 '"
setting VELMOD_KISS
mark_now
systemctl start velmod
expect_said "listening on the engine at 127.0.0.1:8000"
systemctl stop velmod
setting VELMOD_KISS 127.0.0.1:8001
mark_now
systemctl start velmod
expect_said "listening on the TNC (KISS over TCP, 127.0.0.1:8001"
systemctl stop velmod
# Dire Wolf's pseudo terminal belongs to Dire Wolf's user: velmod says so,
# and which link to use instead.
mkdir -p /etc/systemd/system/direwolf.service.d
printf '[Service]\nExecStart=\nExecStart=/usr/bin/direwolf -c /etc/direwolf.conf -p\n' \
  >/etc/systemd/system/direwolf.service.d/pty.conf
systemctl daemon-reload
systemctl restart direwolf
within 20 test -e /tmp/kisstnc
setting VELMOD_KISS /tmp/kisstnc
mark_now
systemctl start velmod
expect_said "use Dire Wolf's KISS TCP port, VELMOD_KISS=127.0.0.1:8001, or its AGW port instead"
systemctl stop velmod direwolf

# --- APRS-IS through the hardened unit -------------------------------------------
python3 /scenario/aprs_is_peer.py 14580 /run/aprs_is.log &
peer=$!
setting VELMOD_KISS
setting VELMOD_ENGINE off
setting VELMOD_APRSIS 127.0.0.1:14580
setting VELMOD_APRSIS_PASSCODE "$(python3 /scenario/aprs_is_passcode.py OZ9QTH-10)"
mark_now
systemctl start velmod
expect_said "APRS-IS login as OZ9QTH-10 verified" 30
within 60 grep -q '::N0MNO    :N0KB' /run/aprs_is.log && ok "APRS-IS: the question acknowledged and answered" ||
  { fail "APRS-IS: no answer"; cat /run/aprs_is.log; }
systemctl stop velmod
kill "$peer" 2>/dev/null
score=$(systemd-analyze security velmod 2>/dev/null | sed -n 's/.*Overall exposure level for velmod.service: \([0-9.]*\).*/\1/p')
if awk -v s="$score" 'BEGIN { exit !(s != "" && s <= 2.5) }'; then ok "systemd-analyze security: $score"; else fail "systemd-analyze security: [$score]"; fi

# --- Remove and purge ----------------------------------------------------------------
systemctl start velmod
dpkg -r velmo >/run/dpkg.out 2>&1
expect_eq "remove" 0 $?
expect_eq "remove stops velmod" "inactive" "$(systemctl is-active velmod)"
expect_eq "remove: the programs go, the settings stay" "no yes" \
  "$([[ -e /usr/bin/velmod ]] && echo yes || echo no) $([[ -e /etc/velmo/velmod.conf ]] && echo yes || echo no)"
dpkg -P velmo >/run/dpkg.out 2>&1
expect_eq "purge" 0 $?
expect_eq "purge: settings and request log go, the station file stays" "no no yes" \
  "$([[ -e /etc/velmo ]] && echo yes || echo no) $([[ -e /var/lib/velmo/rcommand/qthserv.txt ]] && echo yes || echo no) $([[ -e /var/lib/velmo/rcommand/qth.dat ]] && echo yes || echo no)"

echo "$FAILURES check(s) failed"
echo "scenario done"
