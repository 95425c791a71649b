#!/usr/bin/env bash
# Every package scripts/package built installs on a minimal system of its
# own release and architecture (scripts/debian-root: debootstrap's minbase,
# nothing else): apt, asked to install it (simulated: nothing changes),
# finds everything it depends on in that release's archive for that
# architecture. The station's package pulls in no X or FLTK library; the
# desktop package installs beside it and brings FLTK. What each would
# install is printed: how many packages, how much downloaded.
# Usage: package_depends_test.sh SOURCE_DIR PACKAGES_DIR
SOURCE=$1
PACKAGES=$2
BIN=/nonexistent
source "$(dirname "$0")/lib.sh"

# In one root per release: each architecture added, the lists read once,
# then for each station package alone and with its desktop package, the
# packages apt would install ("Inst NAME ...") and the download.
for release in bookworm trixie; do
  tag=$([[ $release == bookworm ]] && echo deb12 || echo deb13)
  VELMO_CACHE=$TREE_CACHE "$SOURCE/scripts/debian-root" "$release" bash -c '
    set -u
    tag=$1
    for arch in arm64 armhf; do dpkg --add-architecture "$arch"; done
    apt-get -qq update || exit 1
    for deb in /src/$2/velmo_*+${tag}_*.deb; do
      desktop=${deb/velmo_/velmo-desktop_}
      name=${deb##*/}
      echo "== $name"
      apt-get install -s --no-install-recommends "$deb" 2>&1 | grep -E "^Inst |^E: |Depends:"
      echo "== $name with ${desktop##*/}"
      apt-get install -s --no-install-recommends "$deb" "$desktop" 2>&1 | grep -E "^Inst |^E: |Depends:"
    done
  ' bash "$tag" "${PACKAGES#"$SOURCE"/}" >"$WORK/$release" 2>&1
  expect_eq "$release: the minimal root answered" 0 $?
done

count=0
for deb in "$PACKAGES"/velmo_*+deb*_*.deb; do
  name=$(basename "$deb")
  tag=${name#*+}
  tag=${tag%%_*}
  arch=${name##*_}
  arch=${arch%.deb}
  case "$tag" in deb12) release=bookworm ;; deb13) release=trixie ;; *) fail "$name: no release in its name"; continue ;; esac
  desktop=${name/velmo_/velmo-desktop_}
  expect_eq "$name: its architecture" "$arch" "$(dpkg-deb -f "$deb" Architecture)"
  alone=$(sed -n "/^== $name\$/,/^== /p" "$WORK/$release" | grep -v '^== ')
  both=$(sed -n "/^== $name with /,/^== /p" "$WORK/$release" | grep -v '^== ')
  if grep -qE "^Inst velmo(:$arch)? " <<<"$alone" && ! grep -q '^E: ' <<<"$alone"; then
    echo "ok: $name installs on a minimal $release/$arch: $(grep -c '^Inst ' <<<"$alone") packages with what it needs"
  else
    fail "$name does not install on $release/$arch: $(head -5 <<<"$alone")"
  fi
  expect_eq "$name pulls in no X or FLTK library" "" "$(grep -iE '^Inst (libfltk|libx11|libxft|libxcb|libxrender|libfontconfig)' <<<"$alone")"
  if grep -qE "^Inst velmo-desktop(:$arch)? " <<<"$both" && grep -qE '^Inst libfltk' <<<"$both"; then
    echo "ok: $desktop installs beside it: $(grep -c '^Inst ' <<<"$both") packages, FLTK and Xlib among them"
  else
    fail "$desktop does not install beside $name on $release/$arch: $(grep -E '^E:|Depends' <<<"$both" | head -5)"
  fi
  count=$((count + 1))
done
expect_eq "a station package for each release and architecture" 6 "$count"
expect_eq "a desktop package beside each" 6 "$(ls "$PACKAGES"/velmo-desktop_*+deb*_*.deb | wc -l)"
finish
