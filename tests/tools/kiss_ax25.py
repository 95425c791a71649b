"""AX.25 UI frames in KISS, as a TNC hands them to velmod and takes them
from it, and a TNC on loopback: what the test tools that play a TNC
share."""

import socket
import threading
import time

FEND, FESC, TFEND, TFESC = 0xC0, 0xDB, 0xDC, 0xDD


def address(call, last):
    base, _, ssid = call.partition("-")
    field = bytes((ord(c) << 1) for c in base.ljust(6))
    return field + bytes([0x60 | (int(ssid or 0) << 1) | (1 if last else 0)])


def ui_frame(source, info):
    return address("APRS", False) + address(source, True) + b"\x03\xf0" + info.encode("latin-1")


def kiss(frame):
    body = frame.replace(bytes([FESC]), bytes([FESC, TFESC])).replace(bytes([FEND]), bytes([FESC, TFEND]))
    return bytes([FEND, 0x00]) + body + bytes([FEND])


def info_of(frame):
    """The information field of a UI frame, or None."""
    i = 0
    while i + 7 <= len(frame):
        last = frame[i + 6] & 1
        i += 7
        if last:
            return frame[i + 2:].decode("utf-8", "replace") if frame[i:i + 2] == b"\x03\xf0" else None
    return None


class KissReader:
    """Frames out of a KISS byte stream, however it is cut."""

    def __init__(self):
        self.buf = b""

    def feed(self, data):
        self.buf += data
        frames = []
        while self.buf.count(bytes([FEND])) >= 2:
            start = self.buf.index(FEND)
            end = self.buf.index(FEND, start + 1)
            raw, self.buf = self.buf[start + 1:end], self.buf[end:]
            if len(raw) < 2:
                continue
            frames.append(raw[1:].replace(bytes([FESC, TFEND]), bytes([FEND])).replace(bytes([FESC, TFESC]), bytes([FESC])))
        return frames


class LoopbackTnc:
    """A KISS TNC on 127.0.0.1 (port chosen by the system) that velmod
    connects to: hear() sends velmod a frame heard on the air, and every
    frame velmod sends is noted in sent as (time.monotonic(), info). Holds
    the latest connection; a reconnect takes the place of the one before."""

    def __init__(self):
        self.server = socket.socket()
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(4)
        self.port = self.server.getsockname()[1]
        self.conn = None
        self.lock = threading.Lock()
        self.sent = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            conn, _ = self.server.accept()
            self.conn = conn
            threading.Thread(target=self._read, args=(conn,), daemon=True).start()

    def _read(self, conn):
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
                if info is not None:
                    with self.lock:
                        self.sent.append((time.monotonic(), info))

    def hear(self, source, info):
        if self.conn:
            self.conn.sendall(kiss(ui_frame(source, info)))
