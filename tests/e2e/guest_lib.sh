# A Debian guest under qemu for the tests of the package under a real
# systemd: booted from an image of scripts/guest-image (kept outside the
# tree) through a copy-on-write overlay, so every boot starts clean, with no
# network. One processor: the guest shares the machine with the other
# tests, most of which wait more than they compute. Source after lib.sh.

# run_guest IMAGE_DIR SCENARIO_DIR [QEMU_ARGUMENT...]: boots the guest with
# SCENARIO_DIR as its second disk, where the guest runs "run"; waits until
# it powers off (15 minutes at most), prints what the scenario printed and
# counts its FAIL lines, and a scenario that did not finish, as failures.
run_guest() {
  local image=$1 scenario=$2 start=$SECONDS qemu
  shift 2
  mke2fs -q -t ext4 -L scenario -d "$scenario" "$WORK/scenario.img" 256M >"$WORK/mke2fs.log" 2>&1 ||
    cat "$WORK/mke2fs.log" >&2
  qemu-img create -q -f qcow2 -b "$image/root.img" -F raw "$WORK/root.qcow2"
  timeout 900 qemu-system-x86_64 -machine q35 -accel tcg -cpu max -m 1536 -smp 1 -display none -no-reboot -nic none \
    -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
    -append "root=/dev/vda rw console=ttyS0 panic=-1 quiet systemd.show_status=0" \
    -drive file="$WORK/root.qcow2",if=virtio,format=qcow2 -drive file="$WORK/scenario.img",if=virtio,format=raw \
    -serial file:"$WORK/console.log" "$@" </dev/null >"$WORK/qemu.out" 2>&1 &
  qemu=$!
  track_pid "$qemu"
  wait "$qemu"
  echo "the guest ran $((SECONDS - start)) s"
  debugfs -R "cat /result" "$WORK/scenario.img" 2>/dev/null >"$WORK/result"
  cat "$WORK/result"
  if ! grep -q '^scenario done' "$WORK/result"; then
    fail "the scenario did not finish"
    tail -40 "$WORK/console.log" >&2
    cat "$WORK/qemu.out" >&2
  fi
  FAILURES=$((FAILURES + $(grep -c '^FAIL' "$WORK/result")))
}

# guest_prepare SOURCE_DIR PACKAGES_DIR RELEASE: the amd64 package built
# for RELEASE (DEB), its guest image (image) and the scenario folder with
# the package in it (scenario); a failure ends the test.
guest_prepare() {
  local tag
  case "$3" in bookworm) tag=deb12 ;; trixie) tag=deb13 ;; *) fail "no release $3"; finish ;; esac
  DEB=$(ls "$2"/velmo_*+"${tag}"_amd64.deb 2>/dev/null | head -1)
  [[ -n "$DEB" ]] || { fail "no amd64 package for $3 in $2"; finish; }
  image=$(VELMO_CACHE=$TREE_CACHE "$1/scripts/guest-image" "$3" "$DEB") || { fail "no guest image"; finish; }
  scenario=$WORK/scenario
  mkdir -p "$scenario"
  cp "$DEB" "$scenario/"
}
