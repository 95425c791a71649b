#!/usr/bin/env bash
# A newcomer follows README: in a fresh Debian guest (tests/e2e/guest_lib.sh)
# README's operator steps run as written (tests/tools/readme_steps.py), from
# installing the package to starting the service, then a phone asks the
# questions of README's table, as audio into Dire Wolf, and what Dire Wolf
# transmits must be what README says comes back. Fails when README and the
# package disagree.
# Usage: newcomer_test.sh SOURCE_DIR PACKAGES_DIR [RELEASE]   (its amd64 package of RELEASE, trixie by default)
SOURCE=$1
RELEASE=${3:-trixie}
BIN=/nonexistent
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/guest_lib.sh"
guest_prepare "$SOURCE" "$2" "$RELEASE"
python3 "$SOURCE/tests/tools/readme_steps.py" "$SOURCE/README.md" "$(basename "$DEB")" "$scenario/steps" ||
  { fail "README's steps cannot be read"; finish; }
cp "$SOURCE/tests/guest/newcomer.sh" "$scenario/run"
cp "$SOURCE/tests/guest/phone.py" "$scenario/"
run_guest "$image" "$scenario"
finish
