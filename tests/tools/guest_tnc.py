#!/usr/bin/env python3
"""guest_tnc.py TNC_SOCKET CONTROL_SOCKET LOG: the TNC on a qemu guest's
USB serial port (qemu's usb-serial, seen by the guest as /dev/ttyUSB0
through ftdi_sio), steered from inside the guest over its second serial
port. A line "hear SOURCE INFO" from the guest goes to velmod as a UI frame
SOURCE>APRS:INFO heard on the air; every frame velmod sends comes back to
the guest as a line "sent INFO" and is written to LOG. Ends when qemu
closes the sockets."""
import socket
import sys
import threading
import time

from kiss_ax25 import KissReader, info_of, kiss, ui_frame


def connect(path):
    for _ in range(600):
        try:
            s = socket.socket(socket.AF_UNIX)
            s.connect(path)
            return s
        except OSError:
            time.sleep(0.1)
    sys.exit("guest_tnc: no qemu at " + path)


def main():
    tnc, control = connect(sys.argv[1]), connect(sys.argv[2])
    log = open(sys.argv[3], "a", buffering=1)

    def from_velmod():
        reader = KissReader()
        while data := tnc.recv(4096):
            for frame in reader.feed(data):
                info = info_of(frame)
                if info is not None:
                    log.write(info + "\n")
                    control.sendall(("sent " + info + "\n").encode("utf-8"))

    threading.Thread(target=from_velmod, daemon=True).start()
    buf = b""
    while data := control.recv(4096):
        buf += data.replace(b"\r", b"")
        while b"\n" in buf:
            line, buf = buf.split(b"\n", 1)
            words = line.decode("latin-1").split(" ", 2)
            if len(words) == 3 and words[0] == "hear":
                tnc.sendall(kiss(ui_frame(words[1], words[2])))


main()
