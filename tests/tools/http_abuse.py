#!/usr/bin/env python3
"""http_abuse.py PORT SECONDS: loads a status page server on 127.0.0.1:PORT as a
careless or hostile LAN would, for SECONDS, then stops by itself: 1,100 idle
connections, a 1 GB POST, 3 million headers, two clients that send a byte a
second. Prints one line per kind: what the server did with it."""
import socket, sys, threading, time

port, seconds = int(sys.argv[1]), float(sys.argv[2])
end = time.time() + seconds
results = {}


def connect():
    s = socket.create_connection(("127.0.0.1", port), timeout=5)
    return s


def idle():
    held, refused = [], 0
    for _ in range(1100):
        try:
            held.append(connect())
        except OSError:
            refused += 1
    time.sleep(max(0, end - time.time()))
    closed = 0
    for s in held:
        try:
            s.settimeout(0.01)
            if s.recv(1) == b"":
                closed += 1
        except socket.timeout:
            pass
        except OSError:
            closed += 1
        s.close()
    results["idle"] = "1100 idle connections: %d closed by the server, %d refused" % (closed, refused)


def stream(name, head, piece, total):
    sent = 0
    try:
        s = connect()
        s.sendall(head)
        while sent < total and time.time() < end:
            s.sendall(piece)
            sent += len(piece)
        outcome = "all sent"
    except OSError as e:
        outcome = "cut off by the server (%s)" % e.__class__.__name__
    results[name] = "%s: %d bytes sent, %s" % (name, sent, outcome)


def slow(n):
    sent = 0
    try:
        s = connect()
        for b in b"GET / HTTP/1.1\r\nX: " + b"y" * 100:
            if time.time() > end:
                break
            s.sendall(bytes([b]))
            sent += 1
            time.sleep(1)
        outcome = "not cut off"
    except OSError as e:
        outcome = "cut off by the server after %d bytes" % sent
    results["slow%d" % n] = "slow client %d: %s" % (n, outcome)


threads = [threading.Thread(target=idle),
           threading.Thread(target=stream, args=("1 GB POST", b"POST / HTTP/1.1\r\nContent-Length: 1000000000\r\n\r\n",
                                                 b"\0" * 65536, 10**9)),
           threading.Thread(target=stream, args=("3 million headers", b"GET / HTTP/1.1\r\n", b"X: y\r\n" * 10000,
                                                 3 * 10**6 * 6)),
           threading.Thread(target=slow, args=(1,)), threading.Thread(target=slow, args=(2,))]
for t in threads:
    t.start()
for t in threads:
    t.join()
for key in sorted(results):
    print(results[key])
