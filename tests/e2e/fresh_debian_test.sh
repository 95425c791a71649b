#!/usr/bin/env bash
# A newcomer on a fresh Debian 12: in a minimal root (debootstrap's minbase,
# with git and sudo added and nothing else; scripts/debian-root), a user who
# is not root but may use sudo takes a clone of the tree as it stands and
# runs README's first command. It must install everything it needs, build,
# and answer a question heard on the air; a package that no list names
# fails it. Each step's time is printed.
# Usage: fresh_debian_test.sh SOURCE_DIR [RELEASE]     (bookworm by default)
SOURCE=$1
RELEASE=${2:-bookworm}
if [[ ${3:-} == --in-root ]]; then
  # In the root, as root: the user, then README's first command as that user.
  set -euo pipefail
  echo "== adding git and sudo to the minimal root"
  apt-get -qq update && DEBIAN_FRONTEND=noninteractive apt-get -qq install -y --no-install-recommends git sudo >/dev/null
  # (The tree at /src is another user's: git is told it is safe to read.)
  git config --system --add safe.directory '*'
  grep -q "$(hostname)" /etc/hosts || echo "127.0.1.1 $(hostname)" >>/etc/hosts
  useradd --create-home --shell /bin/bash newcomer
  echo 'newcomer ALL=(ALL) NOPASSWD: ALL' >/etc/sudoers.d/newcomer
  # The tree as it stands: its commits and the changes not yet committed.
  sudo -u newcomer git clone -q /src /home/newcomer/velmo
  git -C /src ls-files -z --cached --others --exclude-standard | tar -C /src --null -T - -cf - 2>/dev/null |
    sudo -u newcomer tar -C /home/newcomer/velmo -xf -
  first=$(sed -n '/^```sh$/{n;p;q}' /src/README.md | sed 's/ *#.*//')
  echo "== as newcomer, in a fresh clone: $first"
  cd /home/newcomer/velmo
  started=$SECONDS
  sudo -u newcomer -H bash -c "$first" </dev/null
  echo "== README's first command ended with status 0 in $((SECONDS - started)) s"
  exit 0
fi
BIN=/nonexistent
source "$(dirname "$0")/lib.sh"
first=$(sed -n '/^```sh$/{n;p;q}' "$SOURCE/README.md" | sed 's/ *#.*//')
expect_eq "README's first command" "scripts/demo" "$first"
(cd "$SOURCE" && VELMO_CACHE=$TREE_CACHE scripts/debian-root "$RELEASE" bash tests/e2e/fresh_debian_test.sh /src "$RELEASE" --in-root) \
  >"$WORK/demo.log" 2>&1
status=$?
grep -E '^== |^   \(|demo FAILED|The demo (held|took)' "$WORK/demo.log"
expect_eq "README's first command on a minimal Debian $RELEASE root, as a user with sudo" 0 "$status"
((status == 0)) || tail -n 40 "$WORK/demo.log" >&2
expect_match "the station answered the question heard on the air" 'The demo held' "$(cat "$WORK/demo.log")"
finish
