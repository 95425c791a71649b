#!/usr/bin/env python3
"""phone.py PORT PACKET...: an APRS phone's packets as a radio hears them:
each made into 1200-baud audio by Dire Wolf's gen_packets and played into
Dire Wolf's UDP audio input on 127.0.0.1:PORT at real-time pace (44100
samples a second, 16 bits, one channel), a second of silence after each."""
import os
import socket
import subprocess
import sys
import tempfile
import time

port = int(sys.argv[1])
out = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for packet in sys.argv[2:]:
    with tempfile.TemporaryDirectory() as scratch:
        text, wav = os.path.join(scratch, "packet.txt"), os.path.join(scratch, "packet.wav")
        with open(text, "w", encoding="utf-8") as f:
            f.write(packet)  # no line end: Dire Wolf 1.7's gen_packets puts it into the packet
        subprocess.run(["gen_packets", "-r", "44100", "-o", wav, text], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(wav, "rb") as f:
            samples = f.read()[44:] + bytes(44100 * 2)
    start = time.monotonic()
    for at in range(0, len(samples), 1024):  # Dire Wolf reads datagrams of at most 2000 bytes
        out.sendto(samples[at:at + 1024], ("127.0.0.1", port))
        time.sleep(max(0.0, start + (at + 1024) / 2 / 44100 - time.monotonic()))
