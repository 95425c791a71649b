#!/usr/bin/env bash
# Every package scripts/package built installs on its own release and
# architecture: apt, asked to install it (simulated: nothing changes),
# finds everything it depends on in that release's archive for that
# architecture. This machine's release is asked here; another release in
# its root folder (scripts/debian-root).
# Usage: package_depends_test.sh SOURCE_DIR PACKAGES_DIR
SOURCE=$1
PACKAGES=$2
BIN=/nonexistent
source "$(dirname "$0")/lib.sh"

here=$(. /etc/os-release && echo "$VERSION_CODENAME")
count=0
for deb in "$PACKAGES"/velmo_*+deb*_*.deb; do
  name=$(basename "$deb")
  tag=${name#*+}
  tag=${tag%%_*}
  arch=${name##*_}
  arch=${arch%.deb}
  case "$tag" in deb12) release=bookworm ;; deb13) release=trixie ;; *) fail "$name: no release in its name"; continue ;; esac
  expect_eq "$name: its architecture" "$arch" "$(dpkg-deb -f "$deb" Architecture)"
  if [[ $release == "$here" ]]; then
    out=$(apt-get install -s --no-install-recommends "$deb" 2>&1)
  else
    out=$("$SOURCE/scripts/debian-root" "$release" apt-get install -s --no-install-recommends "/src/${deb#"$SOURCE"/}" 2>&1)
  fi
  if [[ $out == *"Inst velmo:$arch "* || $out == *"Inst velmo "* ]]; then
    echo "ok: $name installs on $release/$arch"
  else
    fail "$name does not install on $release/$arch: $(grep -E 'Depends|E:' <<<"$out" | head -5)"
  fi
  count=$((count + 1))
done
expect_eq "a package for each release and architecture" 6 "$count"
finish
