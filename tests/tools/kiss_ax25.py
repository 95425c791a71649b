"""AX.25 UI frames in KISS, as a TNC hands them to velmod and takes them
from it: what the test tools that play a TNC share."""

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
