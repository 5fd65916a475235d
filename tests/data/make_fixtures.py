#!/usr/bin/env python3
"""Writes the object file fixtures of tests/data/container/.

The script stands apart from the C++ code on purpose: its checksum and encoders are its own, so
the tests compare the C++ reader against files it did not write. Run it from anywhere; it
rewrites the files beside the README and prints their names. The bytes must not change unless
the fixtures do (the tests name the plain data they hold).

    python3 tests/data/make_fixtures.py
"""

import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent / "container"


def checksum(flags0, name, data):
    """The game's checksum over flags byte 0, the 8 name bytes and the plain data."""
    value = 0xF369A75B
    for byte in bytes([flags0]) + name + data:
        value ^= byte
        value = ((value << 11) | (value >> 21)) & 0xFFFFFFFF
    return value


def run_length(data):
    """Encoding 1, with runs of at most 125 bytes, as the editor writes them."""
    out = bytearray()
    pos = 0
    while pos < len(data):
        n = min(125, len(data) - pos)
        if n >= 2 and data[pos + 1] == data[pos]:
            count = 2
            while count < n and data[pos + count] == data[pos]:
                count += 1
            out += bytes([257 - count, data[pos]])
            pos += count
            continue
        count = n
        for j in range(1, n):
            # The last byte of the window is compared with the byte after it, if there is one.
            if pos + j + 1 < len(data) and data[pos + j] == data[pos + j + 1]:
                count = j
                break
        out.append(count - 1)
        out += data[pos:pos + count]
        pos += count
    return bytes(out)


def repeat_stage(data):
    """The repeat stage of encoding 2: copies of 1 to 8 bytes from 1 to 32 bytes back."""
    out = bytearray()
    q = 0
    while q < len(data):
        best, start = 0, 0
        for r in range(max(0, q - 32), q):
            length = 0
            while length < min(8, len(data) - q, q - r) and data[q + length] == data[r + length]:
                length += 1
            if length > best:
                best, start = length, r
        if best == 0:
            out += bytes([0xFF, data[q]])
            q += 1
        else:
            out.append(((start - q + 32) << 3) | (best - 1))
            q += best
    return bytes(out)


def object_file(flags0, name, encoding, plain):
    encoded = {1: run_length, 2: lambda d: run_length(repeat_stage(d))}[encoding](plain)
    header = struct.pack("<I8sI", flags0, name, checksum(flags0, name, plain))
    return header + struct.pack("<BI", encoding, len(encoded)) + encoded


FIXTURES = {
    "ENC1TEST.DAT": (0x01, b"CVENC1  ", 1,
                     bytes(20) + b"Small Scenery Test\0" + bytes([1, 2, 3, 3, 3, 3, 4]) + b"\xFF" * 10),
    "ENC2TEST.DAT": (0x87, b"CVENC2  ", 2,
                     b"ABCABCABCABC" + bytes(40) + b"Group\0" + bytes(range(1, 20)) + b"Z" * 12),
}


def main():
    for file_name, (flags0, name, encoding, plain) in FIXTURES.items():
        (HERE / file_name).write_bytes(object_file(flags0, name, encoding, plain))
        print(HERE / file_name)


if __name__ == "__main__":
    main()
