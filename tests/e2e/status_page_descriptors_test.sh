#!/usr/bin/env bash
# The status page with few descriptors. Page clients never take the
# descriptors velmod needs to answer: under a low limit, with hundreds of
# page connections held open, a question is still acknowledged and answered.
# Out of descriptors, the page takes no connection for a second at a time
# (velmod does not spin on a listener it cannot take from) and says so once;
# with descriptors again, it serves the page again.
BIN=$1
SEND_AUDIO=$2
source "$(dirname "$0")/lib.sh"

station=$WORK/station
make_station "$station"
port=$(free_port)
udp=$(free_port)
http=$(free_port)
dw_start "$WORK/dw" "$port" "$udp"
(ulimit -n 64 && cd "$station" && AGWPE_PORT=$port VELMOD_HTTP=127.0.0.1:$http \
  VELMOD_RADIO_FRAMES_PER_MINUTE=120 exec "$BIN/velmod" >/dev/null 2>"$WORK/velmod.err" </dev/null) &
velmod=$!
track_pid "$velmod"
wait_for_log "$WORK/velmod.err" "status page on"
wait_for_log "$WORK/velmod.err" "listening on the engine"

# 300 connections held open against a limit of 64 descriptors.
python3 - "$http" 300 20 >"$WORK/held.out" 2>&1 <<'PY' &
import socket, sys, time
port, count, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
held = []
for _ in range(count):
    try:
        held.append(socket.create_connection(("127.0.0.1", port), timeout=5))
    except OSError:
        pass
print(len(held), "held", flush=True)
time.sleep(seconds)
PY
holder=$!
track_pid "$holder"
sleep 2
hear "$udp" 'OZ1ABC>APRS::OZ9QTH   :oz2kb{1'
wait_for_log "$WORK/velmod.err" "question from OZ1ABC oz2kb answered" 1 40
# The ack, the answer and its second copy 5 s later.
wait_for_transmissions "$WORK/dw" 3
expect_eq "answered while page clients hold what they can" 3 "$(grep -c '^\[0L\]' "$WORK/dw/direwolf.out")"
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null

# Out of descriptors: the limit lowered to what velmod holds now.
open_now=$(ls "/proc/$velmod/fd" | wc -l)
prlimit --pid "$velmod" --nofile="$open_now:64"  # the soft limit: it can be raised again
cpu() { awk '{print $14 + $15}' "/proc/$velmod/stat"; }
python3 - "$http" 20 4 <<'PY' &
import socket, sys, time
port, count, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
held = [socket.create_connection(("127.0.0.1", port), timeout=5) for _ in range(count)]
time.sleep(seconds)
PY
waiting=$!
track_pid "$waiting"
sleep 0.5
before=$(cpu)
sleep 3
ticks=$(($(cpu) - before))
echo "figure: velmod used $ticks clock ticks in 3 s with connections it could not take"
((ticks < 30)) && echo "ok: no spinning" || fail "velmod spun: $ticks ticks in 3 s"
wait "$waiting" 2>/dev/null
expect_eq "said once" 1 "$(grep -c "the status page.*: cannot take a new connection (Too many open files)" "$WORK/velmod.err")"
prlimit --pid "$velmod" --nofile=64:64
code=$(curl -s -o /dev/null -w '%{http_code}' --max-time 10 "http://127.0.0.1:$http/status.json")
expect_eq "with descriptors again, the page answers" 200 "$code"
expect_eq "velmod still runs" 0 "$(kill -0 "$velmod" 2>/dev/null; echo $?)"
finish
