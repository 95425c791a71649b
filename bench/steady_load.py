#!/usr/bin/env python3
"""steady_load.py BIN STATION SECONDS PER_MINUTE: the real velmod of BIN
under a steady load of questions over a KISS TNC played here on loopback,
with the channel's default budget (12 frames a minute besides acks):
PER_MINUTE questions a minute from 20 senders in turn, each acknowledging
every copy of an answer it hears (as clients do) and asking again when it
heard no ack. Prints the questions asked, acknowledged and answered, the
answers a minute once the load stands (from the first minute on), and the
wait from a question's ack to the first copy of its answer (p50, p90),
and when the last answer went, from the end of the asking."""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tools"))
from kiss_ax25 import LoopbackTnc  # noqa: E402

BIN, STATION, SECONDS, PER_MINUTE = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
SENDERS = ["OZ%dS%s" % (1 + i // 26, chr(ord("A") + i % 26)) for i in range(20)]


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(p * len(values)))] if values else float("nan")


def main():
    tnc = LoopbackTnc()
    env = dict(os.environ, VELMOD_KISS="127.0.0.1:%d" % tnc.port, VELMOD_HTTP="off", VELMOD_SENDER_LIMIT="1000",
               VELMOD_QUEUE="1000")
    log = open(os.path.join(STATION, "velmod.log"), "w")
    velmod = subprocess.Popen([os.path.join(BIN, "velmod")], cwd=STATION, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=log)
    while tnc.conn is None:
        time.sleep(0.05)
    time.sleep(1)
    asked = {}  # (sender, number) -> (key, time asked)
    acked, answered = {}, {}  # (sender, number) -> time of the ack / the answer's first copy
    keys = {}  # sender -> its questions' keys, by number
    seen = 0
    start = time.monotonic()
    next_question, n = start, 0
    acks_sent = set()
    while True:
        now = time.monotonic()
        if now - start < SECONDS and now >= next_question:
            sender = SENDERS[n % len(SENDERS)]
            number = str(n // len(SENDERS) + 1)
            key = "oz%dq" % (n % 900 + 1)
            asked[(sender, number)] = (key, now)
            keys.setdefault(sender, {})[number] = key
            tnc.hear(sender, ":OZ9QTH   :%s{%s" % (key, number))
            n += 1
            next_question = start + n * 60.0 / PER_MINUTE
        with tnc.lock:
            fresh, seen = tnc.sent[seen:], len(tnc.sent)
        for at, info in fresh:
            m = re.match(r"^:([A-Z0-9-]+) *:ack(\w+)$", info)
            if m:
                acked.setdefault((m.group(1), m.group(2)), at)
                continue
            m = re.match(r"^:([A-Z0-9-]+) *:(\S+?)[ -].*\{(\w+)$", info)
            if not m:
                continue
            sender, call, answer_number = m.group(1), m.group(2).lower(), m.group(3)
            # The question it answers: the sender's oldest asked of that call not answered yet.
            for number, key in sorted(keys.get(sender, {}).items(), key=lambda kv: int(kv[0])):
                if key == call and (sender, number) not in answered:
                    answered[(sender, number)] = at
                    break
            if (sender, answer_number) not in acks_sent:
                acks_sent.add((sender, answer_number))
                tnc.hear(sender, ":OZ9QTH   :ack%s" % answer_number)
        if now - start > SECONDS and (len(answered) >= len(acked) or now - start > SECONDS * 3 + 120):
            break
        time.sleep(0.02)
    velmod.terminate()
    velmod.wait(timeout=60)
    waits = [answered[q] - acked[q] for q in answered if q in acked]
    # Answers a minute once the load stands: from the first minute to the end of asking.
    window = [t for t in answered.values() if start + 60 <= t <= start + SECONDS]
    per_minute = len(window) / ((SECONDS - 60) / 60.0) if SECONDS > 60 else float("nan")
    print("questions asked                  %d (%.1f a minute, %d senders)" % (len(asked), PER_MINUTE, len(SENDERS)))
    print("acknowledged                     %d" % len(acked))
    print("answered                         %d" % len(answered))
    print("answers a minute, load standing  %.1f" % per_minute)
    print("ack to answer, p50 / p90         %.2f s / %.2f s" % (percentile(waits, 0.5), percentile(waits, 0.9)))
    # Negative: the last answer went before the asking ended (its last question a few seconds before).
    print("last answer after asking ended   %.0f s" % (max(answered.values()) - (start + SECONDS)))


if __name__ == "__main__":
    main()
