#!/usr/bin/env bash
# The packaged unit's sandbox against what README documents: velmod may open
# the serial TNCs README names and Dire Wolf's pseudo-terminal link, and no
# other device; SIGTERM goes to velmod alone (it lets velmo finish); and
# systemd-analyze finds nothing to say about the unit. The callbook's two
# units run with the least they need: only the fetch has a network, and
# writes only the fetched lists' folder; the compile has none; both are
# exposed no more than velmod's unit.
SRC=$1
BIN=$2
source "$(dirname "$0")/lib.sh"

unit=$SRC/packaging/systemd/velmod.service
# Verified with ExecStart on the built velmod: no system path is touched.
sed "s|^ExecStart=/usr/bin/velmod|ExecStart=$BIN/velmod|" "$unit" >"$WORK/velmod.service"
said=$(systemd-analyze verify --man=no "$WORK/velmod.service" 2>&1)
expect_eq "systemd-analyze verify: status" 0 $?
expect_eq "systemd-analyze verify: nothing to say" "" "$said"

setting() { grep -E "^$1=" "$unit" | sed "s/^$1=//"; }
# Hardened: systemd's own measure of exposure at 2.5 or below (OK).
exposure=$(systemd-analyze security --offline=yes "$WORK/velmod.service" 2>&1 | sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
expect_eq "systemd-analyze security: exposure at 2.5 or below (it is $exposure)" 1 \
  "$(awk -v e="${exposure:-99}" 'BEGIN { print (e <= 2.5) ? 1 : 0 }')"
# Wrong settings (the placeholder call sign: status 1), a bad value (2) or a
# folder in use (3) leave the unit failed, not restarting every 10 s.
expect_eq "no restart for what a restart cannot mend" "1 2 3" "$(setting RestartPreventExitStatus)"
expect_eq "reload needs no /bin/kill (procps)" "/bin/sh -c 'kill -HUP \"\$MAINPID\"'" "$(setting ExecReload)"
(cd "$WORK" && mkdir -p ph/rcommand && printf 'N0CALL-10\r\nAPRS\r\nN0CALL\r\n' >ph/rcommand/rcsetup.txt &&
  cd ph && "$BIN/velmod" >/dev/null 2>&1 </dev/null)
expect_eq "the placeholder call sign ends velmod with a status the unit does not restart on" 1 $?
expect_eq "SIGTERM to velmod alone" "mixed" "$(setting KillMode)"
expect_eq "devices: only those allowed" "closed" "$(setting DevicePolicy)"
expect_eq "no private /dev (it hides every serial device)" "" "$(setting PrivateDevices)"
expect_eq "no private /tmp (it hides Dire Wolf's /tmp/kisstnc)" "" "$(setting PrivateTmp)"

# README's line of devices the unit allows, and the kernel's name for each
# (the class in /proc/devices that DeviceAllow=char-NAME means).
documented=$(grep -m1 '^The unit lets velmod open' "$SRC/README.md")
expect_match "README names the devices the unit allows" '/dev/ttyUSB' "$documented"
declare -A class=([/dev/ttyUSB*]=ttyUSB [/dev/ttyACM*]=ttyACM [/dev/rfcomm*]=rfcomm [/dev/pts/*]=pts)
wanted=()
while read -r device; do
  [[ -n "$device" ]] || continue
  name=${class[$device]:-}
  [[ -n "$name" ]] || { fail "README names $device, whose kernel class this test does not know"; continue; }
  wanted+=("char-$name rw")
  # Where the kernel has the driver loaded, its class bears exactly that name.
  if grep -qE "^ *[0-9]+ $name\$" /proc/devices; then echo "ok: /proc/devices names the class $name"; fi
done < <(grep -oE '`/dev/[A-Za-z]+(/\*|\*)`' <<<"$documented" | tr -d '`' | grep -v '^/dev/serial')
expect_eq "every documented device allowed, and nothing more" \
  "$(printf '%s\n' "${wanted[@]}" | sort)" "$(setting DeviceAllow | sort)"
expect_match "the stable names (by-id) are documented too" '/dev/serial/by-id' "$documented"
grep -q 'DevicePolicy=closed' "$SRC/packaging/man/velmod.8" && echo "ok: velmod(8) says what the unit allows" ||
  fail "velmod(8) does not say what the unit allows"

# The callbook's units: verified as systemd reads them, scored against velmod's.
exposure_of() {
  systemd-analyze security --offline=yes "$1" 2>&1 | sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p'
}
for name in velmo-callbook velmo-callbook-fetch; do
  sed "s|^ExecStart=/usr/bin/ordwin|ExecStart=$BIN/ordwin|" "$SRC/packaging/systemd/$name.service" >"$WORK/$name.service"
done
cp "$SRC/packaging/systemd/velmo-callbook.timer" "$WORK/"
said=$(systemd-analyze verify --man=no "$WORK/velmo-callbook.service" "$WORK/velmo-callbook-fetch.service" \
  "$WORK/velmo-callbook.timer" 2>&1)
expect_eq "systemd-analyze verify: the callbook's units, nothing to say" "" "$said"
for name in velmo-callbook velmo-callbook-fetch; do
  score=$(exposure_of "$WORK/$name.service")
  expect_eq "systemd-analyze security: $name ($score) no more exposed than velmod ($exposure)" 1 \
    "$(awk -v s="${score:-99}" -v v="${exposure:-0}" 'BEGIN { print (s <= v) ? 1 : 0 }')"
done
unit_setting() { grep -E "^$2=" "$SRC/packaging/systemd/$1.service" | sed "s/^$2=//" | tr '\n' ' ' | sed 's/ $//'; }
expect_eq "the fetch: the network, and nothing else" "AF_UNIX AF_INET AF_INET6" \
  "$(unit_setting velmo-callbook-fetch RestrictAddressFamilies)"
expect_eq "the fetch: it writes only the fetched lists' folder" "-/var/lib/velmo/callbook" \
  "$(unit_setting velmo-callbook-fetch ReadWritePaths)"
expect_eq "the fetch: only fetches" "/usr/bin/ordwin --fetch /etc/velmo/callbook-sources" \
  "$(unit_setting velmo-callbook-fetch ExecStart)"
expect_eq "the compile: no network" "yes AF_UNIX" \
  "$(unit_setting velmo-callbook PrivateNetwork) $(unit_setting velmo-callbook RestrictAddressFamilies)"
expect_eq "the compile: the callbook's folder and the fetched lists'" "/var/lib/velmo/rcommand -/var/lib/velmo/callbook" \
  "$(unit_setting velmo-callbook ReadWritePaths)"
expect_eq "the compile runs after the fetch, whatever came of it" "velmo-callbook-fetch.service velmo-callbook-fetch.service" \
  "$(unit_setting velmo-callbook Wants) $(unit_setting velmo-callbook After)"
for name in velmo-callbook velmo-callbook-fetch; do
  expect_eq "$name: as velmo" "velmo velmo" "$(unit_setting $name User) $(unit_setting $name Group)"
done
sed 's/\\-/-/g' "$SRC/packaging/man/ordwin.1" | grep -q 'velmo-callbook-fetch' && echo "ok: ordwin(1) names the fetch's unit" ||
  fail "ordwin(1) does not name velmo-callbook-fetch"
finish
