#!/usr/bin/env bash
# scripts/debian-root's runs are their own: two at once in the same cached
# root (two clones building side by side) each keep their mounts and their
# changes while the other starts and ends, and neither leaves anything in
# the cached minimal root or mounted on the machine (each run's mounts are
# in a mount namespace of its own).
# Usage: debian_root_test.sh SOURCE_DIR [RELEASE]
SOURCE=$1
RELEASE=${2:-bookworm}
BIN=/nonexistent
source "$(dirname "$0")/lib.sh"
root_run() { (cd "$SOURCE" && VELMO_CACHE=$TREE_CACHE scripts/debian-root "$RELEASE" "$@"); }

# The first run writes into its root, waits while the second runs and ends,
# then looks again: the tree, /proc and what it wrote are still there.
root_run bash -c 'echo first >/etc/velmo-test-run; sleep 6;
  echo "$(cat /etc/velmo-test-run) $(test -f /src/README.md && echo tree) $(test -e /proc/self/status && echo proc)"' \
  >"$WORK/first" 2>&1 &
first=$!
track_pid "$first"
sleep 2
second=$(root_run bash -c 'cat /etc/velmo-test-run 2>/dev/null || echo none; echo second >/etc/velmo-test-run')
expect_eq "the second run sees nothing of the first's changes" "none" "$second"
wait "$first"
expect_eq "the first run ends well" 0 $?
expect_eq "after the second ended, the first still has its changes, the tree and /proc" "first tree proc" "$(cat "$WORK/first")"
cache=${TREE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velmo}
expect_eq "the cached minimal root holds neither run's changes" "" \
  "$(ls "$cache/debian-$RELEASE-$(dpkg --print-architecture)-minimal/etc/velmo-test-run" 2>/dev/null)"
expect_eq "nothing of either run is mounted here" "" "$(grep " $cache/" /proc/mounts)"
finish
