#!/usr/bin/env python3
"""aprs_is_peer.py PORT LOG: an APRS-IS server on 127.0.0.1:PORT for the
guest scenario. Verifies the first login, then a station on the internet
(N0MNO) asks a question every 5 s until it is acknowledged and acks the
answer's messages; every line the client sends goes to LOG. Ends after 120 s."""
import re
import socket
import sys
import time

server = socket.create_server(("127.0.0.1", int(sys.argv[1])))
log = open(sys.argv[2], "a", buffering=1)
conn, _ = server.accept()
conn.settimeout(0.5)
buf, asked, acked = b"", 0.0, False
deadline = time.monotonic() + 120
while time.monotonic() < deadline:
    if not acked and time.monotonic() - asked > 5 and asked >= 0:
        if asked:
            conn.sendall(b"N0MNO>APRS,TCPIP*,qAC,T2GUEST::OZ9QTH-10:n0kb{9\r\n")
        asked = time.monotonic()
    try:
        data = conn.recv(4096)
    except socket.timeout:
        continue
    if not data:
        break
    buf += data
    while b"\n" in buf:
        line, buf = buf.split(b"\n", 1)
        text = line.decode("utf-8", "replace").rstrip("\r")
        log.write(text + "\n")
        if text.startswith("user "):
            conn.sendall(("# logresp %s verified, server T2GUEST\r\n" % text.split()[1]).encode())
        if "::N0MNO    :ack9" in text:
            acked = True
        m = re.search(r"::N0MNO    :(?!ack)(.*)\{(\w+)", text)
        if m:
            conn.sendall(("N0MNO>APRS,TCPIP*,qAC,T2GUEST::OZ9QTH-10:ack%s\r\n" % m.group(2)).encode())
