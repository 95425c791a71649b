#!/usr/bin/env bash
# velmod against a TNC on TCP that accepts every connection and closes it at
# once, the real program against a real socket: velmod tries again after a
# pause that grows (1, 2, 4, 8 ... s), not every second, and says so.
BIN=$1
source "$(dirname "$0")/lib.sh"

station=$WORK/station
make_station "$station"

port=$(free_port)
python3 - "$port" "$WORK/accepts" <<'PY' &
import socket, sys
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", int(sys.argv[1])))
server.listen(16)
with open(sys.argv[2], "a", buffering=1) as accepts:
    while True:
        peer, _ = server.accept()
        accepts.write("accepted\n")
        peer.close()
PY
track_pid $!
wait_for_port "$port"
: >"$WORK/accepts"  # the check of the port itself

velmod_start "$station" "$WORK/velmod.err" VELMOD_HTTP=off VELMOD_KISS="127.0.0.1:$port"
velmod_pid=$VELMOD
sleep 20
accepts=$(wc -l <"$WORK/accepts")
echo "reached $accepts times in 20 s"
# Within 20 s: at 0, 1, 3, 7 and 15 s (and one more for a slow start).
if ((accepts < 3 || accepts > 7)); then
  fail "a TNC that accepts and closes was reached $accepts times in 20 s (expected about 5, not one a second)"
fi
expect_eq "velmod goes on" 0 "$(kill -0 "$velmod_pid" 2>/dev/null; echo $?)"
expect_match "the pause is said" 'TNC link lost \(the TNC closed the link\); reconnecting in 8 s' "$(cat "$WORK/velmod.err")"
kill "$velmod_pid"
wait "$velmod_pid" 2>/dev/null
finish
