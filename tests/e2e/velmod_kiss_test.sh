#!/usr/bin/env bash
# velmod with a KISS TNC as its radio: Dire Wolf's KISS TCP port, and Dire
# Wolf's KISS pseudo terminal as the serial device (gone when Dire Wolf
# stops, back when it starts again). Each time a question is heard as audio
# on Dire Wolf's input, and the ack and both copies of the answer are
# decoded from Dire Wolf's transmitted audio by atest. Then a TNC played by
# a script sends garbage, FEND storms and 4 MB without FEND twice before a
# question: the question is acknowledged, and velmod's memory stays flat.
BIN=$1
SEND_AUDIO=$2
source "$(dirname "$0")/lib.sh"

station=$WORK/station
make_station "$station"

velmod_pid=""
# start_velmod LOG VAR=VALUE...: velmod on the station folder, without the page.
start_velmod() {
  local log=$1
  shift
  velmod_start "$station" "$log" VELMOD_HTTP=off VELMOD_RADIO_FRAMES_PER_MINUTE=120 "$@"
  velmod_pid=$VELMOD
}
stop_velmod() { velmod_stop "$velmod_pid"; }
# answered_on_air DIR SENDER N WHAT: the ack N and both copies of the answer
# to SENDER were transmitted (Dire Wolf of DIR is stopped once they were).
answered_on_air() {
  local dir=$1 sender=$2 n=$3 what=$4 padded
  padded=$(printf '%-9s' "$sender")
  wait_for_transmissions "$dir" 3
  dw_stop
  on_air "$dir" >"$dir/on_air.txt"
  expect_eq "$what: the ack on the air" 1 "$(grep -cF "OZ9QTH>APRS,WIDE2-2::$padded:ack$n" "$dir/on_air.txt")"
  expect_eq "$what: both copies of the answer" 2 \
    "$(grep -cF "OZ9QTH>APRS,WIDE2-2::$padded:OZ2KB-Karl-Aalborg{" "$dir/on_air.txt")"
}

# --- Dire Wolf's KISS TCP port --------------------------------------------
port=$(free_port)
udp=$(free_port)
kiss=$(free_port)
DW_KISSPORT=$kiss dw_start "$WORK/tcp" "$port" "$udp"
start_velmod "$WORK/tcp.err" VELMOD_KISS="127.0.0.1:$kiss"
wait_for_log "$WORK/tcp.err" "listening on the TNC (KISS over TCP, 127.0.0.1:$kiss, port 0) for messages to OZ9QTH"
hear "$udp" 'OZ1ABC>APRS,WIDE1-1::OZ9QTH   :oz2kb{21'
wait_for_log "$WORK/tcp.err" "question from OZ1ABC oz2kb answered"
answered_on_air "$WORK/tcp" OZ1ABC 21 "KISS over TCP"
expect_eq "KISS over TCP: no AGW connection" 0 "$(grep -c 'on the engine' "$WORK/tcp.err")"
stop_velmod

# --- Dire Wolf's pseudo terminal as the serial device -----------------------
# A stable name for the device, as udev gives a USB TNC (/dev/serial/by-id/...).
port=$(free_port)
udp=$(free_port)
DW_PTY=1 dw_start "$WORK/pty" "$port" "$udp"
ln -sfn "$(dw_pty "$WORK/pty")" "$WORK/tnc"
start_velmod "$WORK/pty.err" VELMOD_KISS="$WORK/tnc" VELMOD_KISS_BAUD=57600
# A pseudo terminal has no rate: it is named as what it is.
wait_for_log "$WORK/pty.err" "listening on the TNC (KISS pseudo terminal, $WORK/tnc, port 0)"
hear "$udp" 'OZ2DEF>APRS,WIDE1-1::OZ9QTH   :oz2kb{22'
wait_for_log "$WORK/pty.err" "question from OZ2DEF oz2kb answered"
# The device goes away (Dire Wolf stops) and comes back (a new Dire Wolf).
answered_on_air "$WORK/pty" OZ2DEF 22 "KISS pseudo terminal"
wait_for_log "$WORK/pty.err" "TNC link lost"
DW_PTY=1 dw_start "$WORK/pty2" "$port" "$udp"
ln -sfn "$(dw_pty "$WORK/pty2")" "$WORK/tnc"
wait_for_log "$WORK/pty.err" "link restored on the TNC" 1 40
hear "$udp" 'OZ3GHI>APRS,WIDE1-1::OZ9QTH   :oz2kb{23'
wait_for_log "$WORK/pty.err" "question from OZ3GHI oz2kb answered"
answered_on_air "$WORK/pty2" OZ3GHI 23 "the device back"
stop_velmod

# --- A TNC that sends garbage -----------------------------------------------
tnc_port=$(free_port)
python3 - "$tnc_port" "$WORK/tnc.out" "$WORK/tnc.ready" <<'PY' &
import socket, sys, time
def address(call, ssid, last, c=0):
    return bytes([ord(ch) << 1 for ch in call.ljust(6)]) + bytes([0x60 | c | (ssid << 1) | int(last)])
def kiss(frame):
    return b"\xc0\x00" + frame.replace(b"\xdb", b"\xdb\xdd").replace(b"\xc0", b"\xdb\xdc") + b"\xc0"
server = socket.create_server(("127.0.0.1", int(sys.argv[1])))
open(sys.argv[3], "w").close()
client, _ = server.accept()
time.sleep(2)                                                              # velmod's memory is read meanwhile
client.sendall(b"cmd:garbage\r\n" + b"\xc0" * 10000)                       # leftovers, a FEND storm
for flood in (1, 2):                                                       # 4 MB without FEND, twice
    client.sendall(b"\xc0\x00" + b"A" * (4 << 20))
    time.sleep(1)
    open(sys.argv[3] + ".flood%d" % flood, "w").close()
    time.sleep(1)
client.sendall(b"\xc0\x00\xdb")                                            # an escape cut at the end of a read
time.sleep(0.2)
client.sendall(b"\x41\xc0")                                                # ...and broken
question = address("APRS", 0, False, 0x80) + address("OZ4JKL", 0, True) + b"\x03\xf0:OZ9QTH   :oz2kb{24"
client.sendall(kiss(question))
client.settimeout(10)
heard = b""
while b"ack24" not in heard:
    chunk = client.recv(4096)
    if not chunk:
        break
    heard += chunk
open(sys.argv[2], "wb").write(heard)
time.sleep(5)
PY
track_pid $!
for _ in $(seq 1 50); do [[ -e "$WORK/tnc.ready" ]] && break; sleep 0.1; done
# (Freed memory is reused at once: the sanitizer's quarantine would grow.)
start_velmod "$WORK/garbage.err" VELMOD_KISS="127.0.0.1:$tnc_port" ASAN_OPTIONS=quarantine_size_mb=0
# Memory after the first flood and after the second: flat.
for _ in $(seq 1 100); do [[ -e "$WORK/tnc.ready.flood1" ]] && break; sleep 0.1; done
rss_before=$(awk '/^VmRSS/ {print $2}' "/proc/$velmod_pid/status")
for _ in $(seq 1 100); do [[ -e "$WORK/tnc.ready.flood2" ]] && break; sleep 0.1; done
rss_after=$(awk '/^VmRSS/ {print $2}' "/proc/$velmod_pid/status")
wait_for_log "$WORK/garbage.err" "acknowledged OZ4JKL {24}"
for _ in $(seq 1 50); do [[ -s "$WORK/tnc.out" ]] && break; sleep 0.1; done
expect_match "garbage: the ack came back as a KISS frame" "ack24" "$(tr -d '\0' <"$WORK/tnc.out")"
expect_eq "garbage: memory flat through another 4 MB without FEND (${rss_before} kB, then ${rss_after} kB)" 1 \
  "$((rss_after - rss_before < 256))"
expect_eq "garbage: velmod still runs" 0 "$(kill -0 "$velmod_pid" 2>/dev/null; echo $?)"
stop_velmod
finish
