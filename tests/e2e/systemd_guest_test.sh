#!/usr/bin/env bash
# The package under a real systemd: a Debian guest booted by qemu (software
# emulation, no network; tests/e2e/guest_lib.sh). The guest installs the
# package and runs tests/guest/scenario.sh: user and folder made, the
# placeholder call sign leaving the unit failed, a question over a USB
# serial TNC (qemu's usb-serial, seen as /dev/ttyUSB0 through ftdi_sio,
# played here by tests/tools/guest_tnc.py) acknowledged and answered,
# restart and stop, a device the unit does not allow, Dire Wolf through
# Debian's own direwolf.service (AGW, KISS TCP, its pseudo terminal),
# APRS-IS, the unit's exposure score, remove and purge.
# Usage: systemd_guest_test.sh SOURCE_DIR PACKAGES_DIR [RELEASE]   (its amd64 package of RELEASE, trixie by default)
SOURCE=$1
RELEASE=${3:-trixie}
BIN=/nonexistent
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/guest_lib.sh"
guest_prepare "$SOURCE" "$2" "$RELEASE"
cp "$SOURCE/tests/guest/scenario.sh" "$scenario/run"
cp "$SOURCE/tests/guest/aprs_is_peer.py" "$SOURCE/tests/tools/aprs_is_passcode.py" "$scenario/"
# The FCC's list for the fetch: its server, a certificate for it, a week.
cp "$SOURCE/tests/tools/list_server.py" "$scenario/"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$scenario/key.pem" -out "$scenario/cert.pem" -days 2 \
  -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1
chmod 644 "$scenario/key.pem"
mkdir -p "$scenario/pub"
python3 -c 'import sys, zipfile
rows = {"HD.dat": "HD|1|||W1AAA|A|HA||05/01/2034\r\nHD|2|||W1AAB|A|HA||05/01/2034\r\n",
        "EN.dat": "EN|1|||W1AAA||||Ann||Smith|||||1 Main Street|Newington|CT|06111\r\n"
                  "EN|2|||W1AAB||||Bob||Smith|||||2 Main Street|Newington|CT|06111\r\n",
        "AM.dat": "AM|1|||W1AAA|E\r\n"}
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in rows.items(): z.writestr(name, text)' "$scenario/pub/l_amat.zip"
python3 "$SOURCE/tests/tools/guest_tnc.py" "$WORK/tnc.sock" "$WORK/control.sock" "$WORK/tnc.log" 2>"$WORK/tnc.err" &
track_pid $!
run_guest "$image" "$scenario" \
  -device qemu-xhci -chardev socket,id=tnc,path="$WORK/tnc.sock",server=on,wait=off -device usb-serial,chardev=tnc \
  -chardev socket,id=control,path="$WORK/control.sock",server=on,wait=off -serial chardev:control
finish
