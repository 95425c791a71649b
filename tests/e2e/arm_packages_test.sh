#!/usr/bin/env bash
# The arm64 and armhf packages, cross-built by scripts/package, run under
# qemu-user: their ordwin makes the same qth.dat from the same list as the
# native one, byte for byte, and their velmo (with its link library from
# the package) hands an engine the same frames as the native velmo, message
# number aside (each run draws its own). Each package holds what the amd64
# one holds. (A date after 2038 on the 32-bit build: the armhf unit tests.)
PACKAGES=$1
BIN=$2
SILENT_ENGINE=$3
source "$(dirname "$0")/lib.sh"

station=$WORK/station
make_station "$station"
files() { dpkg-deb -c "$1" | awk '{print $NF}' | sed 's|^\./||' | sort; }
# This machine's release's packages: their libraries are the ones here.
release=deb$(. /etc/os-release && echo "${VERSION_ID%%.*}")
amd64=$(ls "$PACKAGES"/velmo_*+"${release}"_amd64.deb)

# velmo's frames to an engine: "KIND FROM>TO info", the number cut off.
frames() {
  local velmo=$1 out=$2 port
  port=$(free_port)
  "$SILENT_ENGINE" --accept "$port" >"$out.engine" 2>/dev/null &
  local engine=$!
  wait_for_port "$port"
  printf 'OZ1ABC\r\nq\r\n\r\nu\r\n' >"$station/rcommand/Rcommand.txt"
  (cd "$station" && AGWPE_PORT=$port VELMO_START_DELAY_MS=0 VELMO_RESEND_DELAY_MS=0 VELMO_UI=terminal \
    "${@:3}" "$velmo" 'oz1æø' >/dev/null 2>"$out.err" </dev/null)
  echo "status $?" >"$out"
  kill "$engine"; wait "$engine" 2>/dev/null
  sed 's/{[0-9]*$/{N/' "$out.engine" >>"$out"
}
frames "$BIN/velmo" "$WORK/native"
expect_match "the native velmo's frames" 'V OZ9QTH>APRS.*OZ1ABC   :OZ1.*\{N' "$(cat "$WORK/native")"
"$BIN/ordwin" -o "$WORK/native.dat" "$station/stations.txt"

for arch in arm64 armhf; do
  deb=$(ls "$PACKAGES"/velmo_*+"${release}_$arch".deb)
  expect_eq "$arch: the package's architecture" "$arch" "$(dpkg-deb -f "$deb" Architecture)"
  expect_eq "$arch: what it holds is what the amd64 package holds" "$(files "$amd64")" "$(files "$deb")"
  expect_eq "$arch: its desktop package holds what the amd64 one holds" "$(files "${amd64/velmo_/velmo-desktop_}")" \
    "$(files "${deb/velmo_/velmo-desktop_}")"
  root=$WORK/$arch
  dpkg-deb -x "$deb" "$root"
  qemu=qemu-$([[ $arch == arm64 ]] && echo aarch64 || echo arm)
  expect_match "$arch: its programs are built for it" 'ARM' "$(file -L "$root/usr/bin/velmo")"
  "$qemu" "$root/usr/bin/ordwin" -o "$WORK/$arch.dat" "$station/stations.txt"
  expect_eq "$arch: ordwin's status under $qemu" 0 $?
  cmp -s "$WORK/native.dat" "$WORK/$arch.dat" && echo "ok: $arch: the same qth.dat, byte for byte" ||
    fail "$arch: ordwin made another qth.dat"
  frames "$root/usr/bin/velmo" "$WORK/$arch-frames" "$qemu"
  cmp -s "$WORK/native" "$WORK/$arch-frames" && echo "ok: $arch: velmo's frames to the engine, byte for byte" ||
    fail "$arch: velmo's frames differ: $(diff "$WORK/native" "$WORK/$arch-frames" | cat -v)"
done

finish
