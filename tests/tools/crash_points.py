#!/usr/bin/env python3
"""crash_points.py BIN STATION SECONDS: velmod answering a steady stream of
questions from many senders over a KISS TNC (played here, on loopback),
killed with SIGKILL and SIGTERM at random moments and started again, and
killed with SIGKILL while it looks a question up (the callbook is large
enough for a lookup to take a while). Senders retry a question until they hear its ack, and
miss 30 % of the acks they could hear, as real ones do. Afterwards, from
what went on the air and what the logs say, every question is classed:
acknowledged and answered once, answered more than once, said to be given
up, lost (acknowledged, and neither answered nor said), or answered
without ever being acknowledged. Prints the table; exits 1 when any
question was answered more than once, lost, or answered unacknowledged,
or when a run on the air has no log line or a log line no run."""
import os
import random
import re
import signal
import socket
import subprocess
import sys
import threading
import time

from kiss_ax25 import KissReader, info_of, kiss, ui_frame

BIN, STATION, SECONDS = sys.argv[1], sys.argv[2], float(sys.argv[3])
SENDERS = ["OZ%dAB" % n for n in range(1, 9)]
rng = random.Random(int(os.environ.get("CRASH_SEED", "7")))


class Tnc:
    """The TNC velmod connects to: what it hears goes to velmod, what velmod
    sends is noted with the time."""

    def __init__(self):
        self.server = socket.socket()
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(4)
        self.port = self.server.getsockname()[1]
        self.conn = None
        self.sent = []  # (time, info)
        self.lock = threading.Lock()
        self.acks = []  # (time, sender, id) not yet taken by the senders
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            conn, _ = self.server.accept()
            with self.lock:
                self.conn = conn
            threading.Thread(target=self.read, args=(conn,), daemon=True).start()

    def read(self, conn):
        reader = KissReader()
        while True:
            try:
                data = conn.recv(4096)
            except OSError:
                return
            if not data:
                return
            for frame in reader.feed(data):
                info = info_of(frame)
                if info is None:
                    continue
                with self.lock:
                    self.sent.append((time.monotonic(), info))
                    m = re.match(r"^:([A-Z0-9-]+) *:ack(\w+)", info)
                    if m:
                        self.acks.append((m.group(1), m.group(2)))

    def hear(self, source, info):
        with self.lock:
            conn = self.conn
        if conn is None:
            return
        try:
            conn.sendall(kiss(ui_frame(source, info)))
        except OSError:
            pass


def on_air(tnc):
    """The acks that went on the air, and the answer runs per (asker, key)."""
    acked, runs = set(), {}
    with tnc.lock:
        sent = list(tnc.sent)
    for _, info in sent:
        m = re.match(r"^:([A-Z0-9-]+) *:ack(\w+)$", info)
        if m:
            acked.add((m.group(1), m.group(2)))
            continue
        m = re.match(r"^:([A-Z0-9-]+) *:(\S+?)[ -].*\{(\w+)$", info)
        if m:
            runs.setdefault((m.group(1), m.group(2)), set()).add(m.group(3))
    return acked, runs


def said_in_log():
    """(asker, key) of the questions velmod said it gave up or would not answer again."""
    with open(os.path.join(STATION, "velmod.log"), encoding="latin-1") as log:
        text = log.read()
    said = set(re.findall(r"question from (OZ\d+AB) (oz\d+q)[^\n]* given up", text))
    said |= set(re.findall(r"kept question from (OZ\d+AB) \"(oz\d+q)\"[^\n]* given up", text))
    said |= set(re.findall(r"kept question from (OZ\d+AB) \"(oz\d+q)\"[^\n]*not answered again", text))
    return said


def unsettled(tnc, questions):
    """How many acknowledged questions have neither gone on the air nor been said."""
    acked, runs = on_air(tnc)
    said = said_in_log()
    return sum(1 for (sender, number), key in questions.items()
               if (sender, number) in acked and not runs.get((sender, key)) and (sender, key.lower()) not in said)


def velmod_start(tnc):
    # A question a second is more than a 1200-baud channel carries: the
    # TNC here is a fast one, and velmod's budget set for it.
    env = dict(os.environ, VELMOD_KISS="127.0.0.1:%d" % tnc.port, VELMOD_HTTP="off", VELMOD_SENDER_LIMIT="1000",
               VELMOD_ANSWER_RESENDS="1", VELMOD_RADIO_FRAMES_PER_MINUTE="120")
    log = open(os.path.join(STATION, "velmod.log"), "a")
    return subprocess.Popen([os.path.join(BIN, "velmod")], cwd=STATION, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=log)


def lookup_begun(since):
    """Whether velmod's log tells of a lookup begun after byte `since`."""
    with open(os.path.join(STATION, "velmod.log"), encoding="latin-1") as log:
        log.seek(since)
        return "looking up" in log.read()


def main():
    tnc = Tnc()
    velmod = velmod_start(tnc)
    questions = {}  # (sender, number) -> key
    pending = {}    # (sender, number) -> (next retry time, tries left)
    next_number = {s: 1 for s in SENDERS}
    key_count = 0
    kills = {"velmod SIGKILL": 0, "velmod SIGTERM": 0, "velmod SIGKILL in a lookup": 0}
    start = time.monotonic()
    next_question = start
    next_fault = start + rng.uniform(3, 6)
    next_check = start
    lookup_after = None  # killing velmod in its next lookup: the log's length when that was chosen
    # Each kind of fault once first, in an order the seed draws; then any.
    first_faults = ["velmod SIGKILL", "velmod SIGTERM", "in a lookup"]
    rng.shuffle(first_faults)
    try:
        while True:
            now = time.monotonic()
            asking = now - start < SECONDS
            if asking and now >= next_question and key_count < 900:
                sender = rng.choice(SENDERS)
                number = str(next_number[sender])
                next_number[sender] += 1
                key_count += 1
                questions[(sender, number)] = "OZ%dQ" % key_count
                pending[(sender, number)] = (now, 6)
                next_question = now + rng.uniform(0.8, 1.6)
            with tnc.lock:
                heard_acks, tnc.acks = tnc.acks, []
            for to, ack in heard_acks:
                if rng.random() >= 0.3:  # 30 % of acks missed
                    pending.pop((to, ack), None)
            for (sender, number), (due, left) in list(pending.items()):
                if now >= due:
                    tnc.hear(sender, ":OZ9QTH   :%s{%s" % (questions[(sender, number)].lower(), number))
                    pending[(sender, number)] = (now + rng.uniform(6, 10), left - 1)
                    if left <= 1:
                        del pending[(sender, number)]
            fault = None
            if lookup_after is not None and lookup_begun(lookup_after):
                # A moment into the lookup, which takes a while.
                time.sleep(rng.uniform(0, 0.05))
                fault, lookup_after = "velmod SIGKILL in a lookup", None
                velmod.send_signal(signal.SIGKILL)
            elif asking and lookup_after is None and now >= next_fault:
                fault = first_faults.pop() if first_faults else rng.choice(
                    ["velmod SIGKILL", "velmod SIGKILL", "velmod SIGTERM", "in a lookup", "in a lookup"])
                if fault == "in a lookup":
                    lookup_after, fault = os.path.getsize(os.path.join(STATION, "velmod.log")), None
                else:
                    velmod.send_signal(signal.SIGKILL if "KILL" in fault else signal.SIGTERM)
            if fault:
                kills[fault] += 1
                try:
                    velmod.wait(timeout=60)
                except subprocess.TimeoutExpired:
                    velmod.kill()
                    velmod.wait()
                time.sleep(rng.uniform(0.1, 1.0))
                velmod = velmod_start(tnc)
                next_fault = time.monotonic() + rng.uniform(2, 8)
            # The end: no sender waits for an ack, and every question
            # acknowledged has gone on the air or been said (checked now and
            # then), or the time is up.
            if not asking and not pending and now - start > SECONDS + 10 and now >= next_check:
                next_check = now + 5
                if not unsettled(tnc, questions):
                    break
            if not asking and now - start > SECONDS + 200:
                break
            time.sleep(0.05)
        time.sleep(5)
    finally:
        velmod.send_signal(signal.SIGTERM)
        try:
            velmod.wait(timeout=60)
        except subprocess.TimeoutExpired:
            velmod.kill()
            velmod.wait()

    # What went on the air: acks per question, answer runs per key (a run
    # is one message number; resends repeat it).
    acked, runs = on_air(tnc)
    log_lines = {}
    with open(os.path.join(STATION, "rcommand", "qthserv.txt"), encoding="latin-1") as log:
        for line in log:
            m = re.search(r" (OZ\d+AB) +(OZ\d+Q)[ -]", line)
            if m:
                log_lines[(m.group(1), m.group(2))] = log_lines.get((m.group(1), m.group(2)), 0) + 1
    said = said_in_log()
    counts = {"questions": len(questions), "acknowledged": 0, "answered once": 0, "answered more than once": 0,
              "given up (said)": 0, "lost": 0, "answered, never acknowledged": 0, "run without a log line": 0}
    problems = []
    for (sender, number), key in sorted(questions.items()):
        n = len(runs.get((sender, key), ()))
        lines = log_lines.get((sender, key), 0)
        if (sender, number) in acked:
            counts["acknowledged"] += 1
            if n == 1:
                counts["answered once"] += 1
            elif n > 1:
                counts["answered more than once"] += 1
                problems.append("%s %s {%s} answered %d times" % (sender, key, number, n))
            elif (sender, key.lower()) in said:
                counts["given up (said)"] += 1
            else:
                counts["lost"] += 1
                problems.append("%s %s {%s} acknowledged, never answered nor said" % (sender, key, number))
        elif n > 0:
            counts["answered, never acknowledged"] += 1
            problems.append("%s %s {%s} answered without an ack" % (sender, key, number))
        if n != lines:
            counts["run without a log line"] += 1
            problems.append("%s %s {%s}: %d run(s) on the air, %d log line(s)" % (sender, key, number, n, lines))
    for what, count in counts.items():
        print("%-32s %d" % (what, count))
    for what, count in kills.items():
        print("%-32s %d" % (what, count))
    for problem in problems:
        print("PROBLEM: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
