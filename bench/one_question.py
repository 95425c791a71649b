#!/usr/bin/env python3
"""one_question.py BIN STATION TRACE: one question to the real velmod of BIN
over a KISS TNC played here on loopback, velmod run under strace (-f) into
TRACE. Waits for the ack, both copies of the answer and the request log's
line, then prints the processes velmod ran, and the turns of each
process's loop (its waits in poll) while the question was being answered,
less those of as long a time with nothing asked (the one-second tick's)."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tools"))
from kiss_ax25 import LoopbackTnc  # noqa: E402

BIN, STATION, TRACE = sys.argv[1], sys.argv[2], sys.argv[3]
LOG = os.path.join(STATION, "rcommand", "qthserv.txt")


def log_lines():
    try:
        with open(LOG, "rb") as f:
            return f.read().count(b"\n")
    except OSError:
        return 0


def waits_in(trace_lines, since, until):
    """The waits in poll of each process between two times (seconds since 1970)."""
    per_process = {}
    for line in trace_lines:
        words = line.split(None, 2)
        if len(words) == 3 and words[2].startswith(("poll(", "ppoll(")) and since <= float(words[1]) <= until:
            per_process[words[0]] = per_process.get(words[0], 0) + 1
    return per_process


def main():
    tnc = LoopbackTnc()
    env = dict(os.environ, VELMOD_KISS="127.0.0.1:%d" % tnc.port, VELMOD_HTTP="off")
    err = open(os.path.join(STATION, "velmod.err"), "w")
    velmod = subprocess.Popen(["strace", "-f", "-ttt", "-o", TRACE, "-e", "trace=poll,ppoll,execve,clone,clone3,fork,vfork",
                               os.path.join(BIN, "velmod")], cwd=STATION, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=err)
    try:
        while tnc.conn is None:
            time.sleep(0.05)
        time.sleep(3)  # started, every link up
        time.sleep(10)
        idle_until = asked = time.time()
        lines_before = log_lines()
        tnc.hear("OZ1ABC", ":OZ9QTH   :oz7xyz{1")
        deadline = asked + 60
        while time.time() < deadline:
            answers = [info for _, info in tnc.sent if ":OZ1ABC" in info and "ack" not in info]
            if len(answers) >= 2 and log_lines() > lines_before:
                break
            time.sleep(0.05)
        done = time.time()
        time.sleep(0.5)
    finally:
        # velmod itself is stopped (strace's child), as systemd stops it.
        with open("/proc/%d/task/%d/children" % (velmod.pid, velmod.pid)) as f:
            for child in f.read().split():
                os.kill(int(child), 15)
        velmod.wait(timeout=60)
    with open(TRACE) as f:
        trace = f.read().splitlines()
    pids = sorted({line.split()[0] for line in trace if line.split()})
    children = [line for line in trace if "execve(" in line][1:]  # velmod's own first
    busy = waits_in(trace, asked, done)
    idle = waits_in(trace, idle_until - (done - asked), idle_until)
    print("answered in                      %.1f s (ack, two copies, the log's line)" % (done - asked))
    print("frames on the air                %s" % [info for _, info in tnc.sent])
    print("programs started (execve)        %d: %s" % (len(children), [line.split('"')[1] for line in children]))
    print("processes and threads            %d" % len(pids))
    # Each process's turns less its own idle ones (a child started for the
    # question has none).
    turns = {pid: count - idle.get(pid, 0) for pid, count in busy.items()}
    print("loop turns for the question      %d (%s)" % (
        sum(turns.values()), ", ".join("process %s: %d" % kv for kv in sorted(turns.items()))))


if __name__ == "__main__":
    main()
