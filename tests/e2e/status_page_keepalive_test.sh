#!/usr/bin/env bash
# The status page's readers that keep their connection: curl asking for two
# pages on one connection (HTTP/1.1), an HTTP/1.0 client asking to keep it
# (as ab -k and monitoring agents do), and ab -k itself, each answered at
# once on the one connection; an HTTP/1.0 client that does not ask is told
# the connection closes, and it closes at once. No reader waits on velmod.
BIN=$1
source "$(dirname "$0")/lib.sh"

station=$WORK/station
make_station "$station"
http=$(free_port)
# No packet engine listens: the page is served all the same.
velmod_start "$station" "$WORK/velmod.err" AGWPE_PORT="$(free_port)" VELMOD_HTTP="127.0.0.1:$http"
wait_for_log "$WORK/velmod.err" "status page on"
url=http://127.0.0.1:$http

# HTTP/1.1: the second page on the first page's connection.
curl -s -o /dev/null -o /dev/null -w '%{num_connects} %{time_total}\n' "$url/metrics" "$url/status.json" >"$WORK/curl.out"
expect_eq "curl: one connection for both pages" "1 0" "$(awk '{printf "%s%s", (NR > 1 ? " " : ""), $1}' "$WORK/curl.out")"
expect_eq "curl: both within a second" "yes" "$(awk '{t += $2} END {print (t < 1 ? "yes" : "no")}' "$WORK/curl.out")"

# HTTP/1.0 with and without keep-alive, read as such a client reads: to
# the Content-Length when the answer says the connection stays, else to
# the close.
python3 - "$http" >"$WORK/http10.out" <<'EOF'
import socket, sys, time

def answer(sock):
    head = b""
    while b"\r\n\r\n" not in head:
        chunk = sock.recv(1)
        if not chunk:
            return head, b""
        head += chunk
    fields = dict(line.split(": ", 1) for line in head.decode().split("\r\n")[1:] if ": " in line)
    body = b""
    if fields.get("Connection", "").lower() == "keep-alive":
        while len(body) < int(fields["Content-Length"]):
            body += sock.recv(65536)
    else:
        while chunk := sock.recv(65536):
            body += chunk
    return head, body

start = time.monotonic()
sock = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
for path in ("/metrics", "/status.json", "/"):
    sock.sendall(f"GET {path} HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n".encode())
    head, body = answer(sock)
    print("kept" if b"Connection: keep-alive" in head else "not kept", len(body) > 0)
sock.close()
print("keep-alive within a second:", time.monotonic() - start < 1)
start = time.monotonic()
sock = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
sock.sendall(b"GET /metrics HTTP/1.0\r\n\r\n")
head, body = answer(sock)
print("closed" if b"Connection: close" in head else "not said", len(body) > 0)
print("closed within a second:", time.monotonic() - start < 1)
EOF
expect_eq "HTTP/1.0 keep-alive: each answer says the connection stays, on one connection, at once" \
  "kept True|kept True|kept True|keep-alive within a second: True|closed True|closed within a second: True|" \
  "$(tr '\n' '|' <"$WORK/http10.out")"

# ab -k: HTTP/1.0 with keep-alive, 200 requests on one connection.
if command -v ab >/dev/null; then
  timeout 20 ab -k -n 200 -c 1 "$url/metrics" >"$WORK/ab.out" 2>&1
  expect_eq "ab -k: every request kept alive" "200" "$(awk '/^Keep-Alive requests:/ {print $3}' "$WORK/ab.out")"
  expect_eq "ab -k: none failed" "0" "$(awk '/^Failed requests:/ {print $3}' "$WORK/ab.out")"
  expect_eq "ab -k: 200 requests within 2 s" "yes" \
    "$(awk '/^Time taken for tests:/ {print ($5 < 2 ? "yes" : "no")}' "$WORK/ab.out")"
else
  echo "ab (apache2-utils) is not installed: its part is left out" >&2
fi
velmod_stop
finish
