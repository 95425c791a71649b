#!/usr/bin/env python3
"""aprs_is_passcode.py CALL: prints the APRS-IS passcode of CALL, the public
hash servers check a login against (the base call without SSID, upper case:
start with 0x73e2, xor each pair of characters, first << 8 then second, keep
15 bits). Also a module for the test and benchmark clients: passcode(call)."""
import sys


def passcode(call):
    base = call.split("-")[0].upper()
    h = 0x73E2
    for i in range(0, len(base), 2):
        h ^= ord(base[i]) << 8
        if i + 1 < len(base):
            h ^= ord(base[i + 1])
    return h & 0x7FFF


if __name__ == "__main__":
    print(passcode(sys.argv[1]))
