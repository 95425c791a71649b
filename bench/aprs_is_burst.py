#!/usr/bin/env python3
"""aprs_is_burst.py PORT STATION CALLS_FILE: 100 internet stations (one
APRS-IS login each, OZ0AA.. in turn) ask STATION, all at once, for the QTH of
the call signs in CALLS_FILE (one a line). Measures, for each, the time from
its question to the ack and to the first copy of the answer, and prints the
percentiles, the total and the throughput. Exits 1 when a question was not
acknowledged or not answered within the time given (--within, default 120 s)."""
import argparse
import os
import re
import selectors
import socket
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tools"))
from aprs_is_passcode import passcode  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("port", type=int)
parser.add_argument("station")
parser.add_argument("calls")
parser.add_argument("--within", type=float, default=120)
args = parser.parse_args()

keys = [line.strip() for line in open(args.calls, encoding="latin-1") if line.strip()]
letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
senders = ["OZ%d%s%s" % (i // 676 % 10, letters[i // 26 % 26], letters[i % 26]) for i in range(len(keys))]
sel = selectors.DefaultSelector()
clients = {}
for sender in senders:
    s = socket.create_connection(("127.0.0.1", args.port))
    s.sendall(("user %s pass %d vers burst 1.0\r\n" % (sender, passcode(sender))).encode())
    clients[sender] = {"sock": s, "buf": b"", "verified": False, "asked": None, "ack": None, "answer": None}
    sel.register(s, selectors.EVENT_READ, sender)

def pump(timeout):
    for key, _ in sel.select(timeout):
        c = clients[key.data]
        got = c["sock"].recv(65536)
        if not got:
            sel.unregister(c["sock"])
            continue
        c["buf"] += got
        while b"\r\n" in c["buf"]:
            raw, c["buf"] = c["buf"].split(b"\r\n", 1)
            line = raw.decode("latin-1")
            now = time.monotonic()
            if line.startswith("# logresp") and " verified" in line:
                c["verified"] = True
            m = re.match(r"^%s>[^:]*::%-9s:(.*)$" % (re.escape(args.station), key.data), line)
            if not m:
                continue
            text = m.group(1)
            if text == "ack1" and c["ack"] is None:
                c["ack"] = now
            elif not text.startswith("ack") and c["answer"] is None:
                c["answer"] = now
                c["text"] = text
                # As a station's software does: the answer acknowledged.
                number = text.rsplit("{", 1)[1] if "{" in text else None
                if number:
                    c["sock"].sendall(("%s>APRS,TCPIP*::%-9s:ack%s\r\n" % (key.data, args.station, number)).encode())

deadline = time.monotonic() + 10
while not all(c["verified"] for c in clients.values()) and time.monotonic() < deadline:
    pump(0.1)
if not all(c["verified"] for c in clients.values()):
    sys.exit("not every burst client was verified")

start = time.monotonic()
for sender, key in zip(senders, keys):
    c = clients[sender]
    c["asked"] = time.monotonic()
    c["sock"].sendall(("%s>APRS,TCPIP*::%-9s:%s{1\r\n" % (sender, args.station, key.lower())).encode())
deadline = start + args.within
while time.monotonic() < deadline and not all(c["answer"] for c in clients.values()):
    pump(0.2)
end = max([c["answer"] for c in clients.values() if c["answer"]] or [time.monotonic()])

def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))] if values else float("nan")

acks = [c["ack"] - c["asked"] for c in clients.values() if c["ack"]]
answers = [c["answer"] - c["asked"] for c in clients.values() if c["answer"]]
n = len(clients)
found = sum(1 for sender, key in zip(senders, keys) if clients[sender].get("text", "").upper().startswith(key.upper()))
print("questions: %d from %d senders, all sent within %.3f s" % (n, n, max(c["asked"] for c in clients.values()) - start))
print("acknowledged: %d of %d; time to ack p50 %.3f s, p99 %.3f s, max %.3f s"
      % (len(acks), n, percentile(acks, 50), percentile(acks, 99), max(acks or [float("nan")])))
print("answered: %d of %d; time to first answer copy p50 %.2f s, p99 %.2f s, max %.2f s"
      % (len(answers), n, percentile(answers, 50), percentile(answers, 99), max(answers or [float("nan")])))
print("answers naming the station asked (found in qth.dat): %d of %d" % (found, n))
print("total: last answer %.2f s after the burst; throughput %.2f answers/s" % (end - start, len(answers) / (end - start)))
ok = len(acks) == n and len(answers) == n and found == n and max(acks) <= 1.0 and end - start <= 60
print("target (every ack within 1 s, all answered within 60 s, none lost): %s" % ("met" if ok else "MISSED"))
sys.exit(0 if ok else 1)
