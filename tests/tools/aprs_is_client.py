#!/usr/bin/env python3
"""aprs_is_client.py PORT CALL PASSCODE [options]: a plain APRS-IS client for
the tests, an internet station asking questions. Logs in to 127.0.0.1:PORT,
sends each --send line once logged in (a FROM>TO,PATH:INFO line), and prints
every line it receives as "SECONDS LINE" (seconds since it logged in). With
--ack it acknowledges each numbered message to CALL, as a station's software
does. Ends after --seconds (default 60) or when the server closes."""
import argparse
import re
import socket
import sys
import time

parser = argparse.ArgumentParser()
parser.add_argument("port", type=int)
parser.add_argument("call")
parser.add_argument("passcode")
parser.add_argument("--send", action="append", default=[])
parser.add_argument("--ack", action="store_true")
parser.add_argument("--seconds", type=float, default=60)
args = parser.parse_args()

s = socket.create_connection(("127.0.0.1", args.port))
s.sendall(("user %s pass %s vers testclient 1.0\r\n" % (args.call, args.passcode)).encode())
start = None
buf = b""
deadline = time.monotonic() + args.seconds
s.settimeout(0.2)
addressed = re.compile(r"^[^:]*::%s *:(.*)\{([A-Za-z0-9]{1,5})$" % re.escape(args.call))
while time.monotonic() < deadline:
    try:
        got = s.recv(4096)
        if not got:
            print("%.2f closed" % (time.monotonic() - (start or time.monotonic())), flush=True)
            break
        buf += got
    except socket.timeout:
        continue
    while b"\r\n" in buf:
        raw, buf = buf.split(b"\r\n", 1)
        line = raw.decode("latin-1")
        if start is None and line.startswith("# logresp"):
            start = time.monotonic()
            print("0.00 " + line, flush=True)
            for out in args.send:
                s.sendall(out.encode("latin-1") + b"\r\n")
            continue
        print("%.2f %s" % (time.monotonic() - (start or time.monotonic()), line), flush=True)
        m = addressed.match(line)
        if args.ack and m:
            sender = line.split(">", 1)[0]
            s.sendall(("%s>APRS,TCPIP*::%-9s:ack%s\r\n" % (args.call, sender, m.group(2))).encode("latin-1"))
