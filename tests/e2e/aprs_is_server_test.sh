#!/usr/bin/env bash
# The stand-in APRS-IS server of the tests does what the real servers do,
# checked with plain clients: logins and their answers, q constructs,
# messages delivered by addressee and by where their addressee was heard,
# duplicates, unverified clients, a second login, line ends and limits.
SERVER=$1
BIN=$(dirname "$SERVER")
source "$(dirname "$0")/lib.sh"
port=$(free_port)
"$SERVER" "$port" T2TEST >"$WORK/server.out" 2>&1 &
track_pid $!
wait_for_port "$port"
python3 - "$port" "$TEST_TOOLS" >"$WORK/clients.out" 2>&1 <<'PY'
import socket, sys, time
port = int(sys.argv[1])
sys.path.insert(0, sys.argv[2])
from aprs_is_passcode import passcode

class Client:
    def __init__(self, call, code, end=b"\r\n"):
        self.s = socket.create_connection(("127.0.0.1", port))
        self.s.settimeout(0.5)
        self.end, self.buf = end, b""
        self.banner = self.line()
        self.send("user %s pass %d vers test 1.0" % (call, code))
        self.logresp = self.line()
    def send(self, text):
        self.s.sendall(text.encode() + self.end)
    def line(self):
        while b"\r\n" not in self.buf:
            try:
                got = self.s.recv(4096)
            except socket.timeout:
                return None
            if not got:
                return "closed"
            self.buf += got
        line, self.buf = self.buf.split(b"\r\n", 1)
        return line.decode()
    def lines(self):
        out = []
        while True:
            l = self.line()
            if l is None:
                return out
            out.append(l)
            if l == "closed":
                return out

def check(what, got, want):
    print(("ok: " if got == want else "FAIL: ") + what + ("" if got == want else ": got %r, want %r" % (got, want)))

station = Client("OZ9QTH", passcode("OZ9QTH"))
igate = Client("OZ1IGT", passcode("OZ1IGT"), b"\n")
stranger = Client("OZ5BAD", 12345, b"\r")
check("banner first", station.banner.startswith("# "), True)
check("N0CALL's passcode", passcode("N0CALL"), 13023)
check("verified logresp", station.logresp, "# logresp OZ9QTH verified, server T2TEST")
check("unverified logresp", stranger.logresp, "# logresp OZ5BAD unverified, server T2TEST")
igate.send("OZ1ABC>APRS,WIDE1-1::OZ9QTH   :oz7xyz{5")
check("a gated question reaches its addressee with qAR", station.lines(), ["OZ1ABC>APRS,WIDE1-1,qAR,OZ1IGT::OZ9QTH   :oz7xyz{5"])
check("nothing back to the IGate", igate.lines(), [])
station.send("OZ9QTH>APZVLM,TCPIP*::OZ1ABC   :ack5")
check("the ack to the IGate that heard OZ1ABC, with qAC", igate.lines(), ["OZ9QTH>APZVLM,TCPIP*,qAC,T2TEST::OZ1ABC   :ack5"])
station.send("OZ9QTH>APZVLM,TCPIP*::OZ1ABC   :ack5")
check("a duplicate within 30 s is dropped", igate.lines(), [])
stranger.send("OZ5BAD>APRS,TCPIP*::OZ9QTH   :hi{1")
check("an unverified client's packet is dropped", station.lines(), [])
station.send("OZ9QTH>APZVLM,TCPIP*::OZ7NOB   :nobody{1")
check("a message to nobody heard goes nowhere", igate.lines() + stranger.lines(), [])
igate.send("OZ1ABC>APRS::OZ9QTH   :" + "x" * 600)
check("an over-long line is dropped", station.lines(), [])
igate.send("OZ2DEF>APRS,WIDE2-1::OZ9QTH   :after{9")
check("the next line is read", station.lines(), ["OZ2DEF>APRS,WIDE2-1,qAR,OZ1IGT::OZ9QTH   :after{9"])
second = Client("OZ9QTH", passcode("OZ9QTH"))
check("a second verified login drops the first", station.lines(), ["closed"])
PY
cat "$WORK/clients.out"
expect_eq "every check of the stand-in passed" "" "$(grep -v '^ok: ' "$WORK/clients.out")"
finish
