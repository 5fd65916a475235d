#!/usr/bin/env python3
"""Runs corvane-cli of the Linux build and corvane-cli.exe under Wine on the same table of inputs
and checks that they write the same bytes and print the same JSON and text.

Each program works in a folder of its own holding the same inputs: a group with members, sprites
from 8-bit and 24-bit BMP files and a PNG file, texts in every language slot (the double-byte
slots included), in a folder with a name outside ASCII. The Windows side names its files with
backslashes, and one of them by its drive letter. Paths in what the programs print are compared
relative to each one's folder.

usage: compare-windows.py LINUX_CLI WINDOWS_CLI WORK_FOLDER
"""
import io
import json
import os
import shutil
import struct
import subprocess
import sys
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
MEMBERS = os.path.join(HERE, "..", "tests", "data", "container")
FOLDER = "B\u00e4ume \u30d1\u30f3\u30c0"  # the group's folder

TEXTS = [
    "0=Tree Group", "1=Tree Group (US)", "2=Groupe d'arbres \u00e9t\u00e9", "3=Baumgruppe \u00e4\u00f6\u00fc",
    "4=Gruppo", "5=Grupo \u00f1", "6=Groep", "7=Grupp \u00e5", "8=\u30d1\u30f3\u30c0\u306e\u6728",
    "9=\ub098\ubb34", "10=\u6811\u6728", "11=\u6a39\u6728", "12=Drzewa \u0105\u0119", "13=Tr\u00e4d",
    "14=Grupa", "15=Puut",
]


def bmp8(width, height):
    palette = b"".join(bytes([(i * 7) % 256, (i * 13) % 256, i, 0]) for i in range(256))
    stride = (width + 3) // 4 * 4
    rows = b"".join(bytes((x * 3 + y * 5) % 256 for x in range(width)) + bytes(stride - width)
                    for y in range(height))
    offset = 14 + 40 + len(palette)
    header = b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    return header + info + palette + rows


def member(flags0, name, length):
    """An object file of the given type with test bytes for data, stored plain (encoding 0)."""
    data = bytes((i * 7 + flags0) % 256 for i in range(length))
    value = 0xF369A75B
    for byte in bytes([flags0]) + name + data:
        value ^= byte
        value = ((value << 11) | (value >> 21)) & 0xFFFFFFFF
    return struct.pack("<I8sI", flags0, name, value) + bytes([0]) + struct.pack("<I", len(data)) + data


def png(width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + b"".join(bytes([x * 30 % 256, y * 50 % 256, 90, 255 if (x + y) % 3 else 0])
                                    for x in range(width)) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def make_inputs(folder):
    if os.path.exists(folder):
        shutil.rmtree(folder)
    os.makedirs(os.path.join(folder, FOLDER, "art"))
    os.makedirs(os.path.join(folder, "members"))
    for name, data in {"TREE1.DAT": member(1, b"TREE1   ", 40), "WALL1.DAT": member(3, b"WALL1   ", 30)}.items():
        with open(os.path.join(folder, "members", name), "wb") as out:
            out.write(data)
    for name in ("ENC1TEST.DAT", "ENC2TEST.DAT"):
        shutil.copy(os.path.join(MEMBERS, name), os.path.join(folder, "members", name))
    pictures = {"tree \u00e9.bmp": bmp8(7, 5), "bush.bmp": bmp8(4, 6), "flower.png": png(5, 3)}
    for name, data in pictures.items():
        with open(os.path.join(folder, FOLDER, "art", name), "wb") as out:
            out.write(data)


class Side:
    def __init__(self, name, command, folder, windows):
        self.name = name
        self.command = command
        self.folder = folder
        self.windows = windows

    def path(self, relative):
        """A path relative to the side's folder, as its user would type it."""
        return relative.replace("/", "\\") if self.windows else relative

    def absolute(self, relative):
        if not self.windows:
            return os.path.join(self.folder, relative)
        # Wine's drive Z: is the root of the Unix file system.
        return "Z:" + os.path.join(self.folder, relative).replace("/", "\\")

    def prefixes(self):
        if not self.windows:
            return [self.folder + "/"]
        return ["Z:" + self.folder.replace("/", "\\") + "\\", self.folder.replace("/", "\\") + "\\"]

    def run(self, *args):
        result = subprocess.run(self.command + list(args), cwd=self.folder, capture_output=True, timeout=300)
        return result.returncode, result.stdout, result.stderr


def normalise_text(text, side, typed):
    """Paths under the side's folder become relative, with forward slashes, and so do the relative
    paths the side was given, as printed and as JSON writes them."""
    if side.windows:
        for path in sorted((arg for arg in typed if "\\" in arg and not arg.startswith("Z:")), key=len, reverse=True):
            text = text.replace(path.replace("\\", "\\\\"), path.replace("\\", "/"))
            text = text.replace(path, path.replace("\\", "/"))
    for prefix in side.prefixes():
        for form in (prefix.replace("\\", "\\\\"), prefix):
            while form in text:
                start = text.index(form)
                end = start + len(form)
                # the path runs to the end of its JSON string or line
                stop = end
                while stop < len(text) and text[stop] not in '"\n':
                    stop += 1
                rest = text[end:stop].replace("\\\\", "/").replace("\\", "/")
                text = text[:start] + "<folder>/" + rest + text[stop:]
    return text


def zip_contents(path):
    with zipfile.ZipFile(path) as archive:
        return [(info.filename, info.CRC, info.file_size, archive.read(info.filename)) for info in archive.infolist()]


def main():
    linux_cli, windows_cli, work = sys.argv[1:4]
    sides = [Side("Linux", [os.path.abspath(linux_cli)], os.path.join(os.path.abspath(work), "linux"), False),
             Side("Windows", ["wine", os.path.abspath(windows_cli)], os.path.join(os.path.abspath(work), "windows"),
                  True)]
    for side in sides:
        make_inputs(side.folder)

    group = FOLDER + "/trees.dax"
    steps = [
        ("build", lambda s: ["build", s.path(group)] + sum((["--string", t] for t in TEXTS), []) +
         ["--member", s.path("members/TREE1.DAT"), "--member", s.absolute("members/WALL1.DAT"),
          "--sprite", s.path(FOLDER + "/art/tree \u00e9.bmp"), "--sprite", s.path(FOLDER + "/art/bush.bmp"),
          "--sprite", s.path(FOLDER + "/art/flower.png")]),
        ("convert", lambda s: ["convert", s.path(FOLDER + "/TREES.DAX"), s.path(FOLDER + "/trees.dat"),
                               s.path(FOLDER + "/copy.dax")]),
        ("info of the object file", lambda s: ["info", s.path(FOLDER + "/TREES.DAT")]),
        ("info of the template", lambda s: ["info", s.absolute(FOLDER + "/COPY.DAX")]),
        ("check", lambda s: ["check", s.path(FOLDER + "/TREES.DAT"), s.path(FOLDER + "/TREES.DAX"),
                             s.path("members/ENC1TEST.DAT"), s.path("members/none.dat")]),
        ("lint", lambda s: ["lint", "--json", "--objects", s.path("members"), s.path(FOLDER + "/TREES.DAT")]),
        ("export", lambda s: ["export", s.path(FOLDER + "/COPY.DAX"), s.path(FOLDER + "/trees.zip")]),
        ("parkobj", lambda s: ["parkobj", s.path(FOLDER + "/TREES.DAT"), s.path(FOLDER + "/trees.parkobj"),
                               "--id", "corvane.scenery_group.trees", "--author", "\u00c5sa", "--version", "1.0"]),
        ("sprites as BMP", lambda s: ["sprites", s.path(FOLDER + "/TREES.DAT"), s.path(FOLDER + "/out-bmp")]),
        ("sprites as PNG", lambda s: ["sprites", s.path(FOLDER + "/TREES.DAT"), s.path(FOLDER + "/out-png"), "--png"]),
    ]
    failures = []
    passed = 0
    for name, args in steps:
        typed = [args(side) for side in sides]
        results = [side.run(*arguments) for side, arguments in zip(sides, typed)]
        texts = []
        for side, arguments, (code, out, err) in zip(sides, typed, results):
            texts.append((code, normalise_text(out.decode("utf-8", "replace"), side, arguments),
                          normalise_text(err.decode("utf-8", "replace"), side, arguments)))
        if name not in ("check", "lint") and results[0][0] != 0:
            failures.append("%s failed on Linux: %r" % (name, texts[0]))
        if texts[0] != texts[1]:
            failures.append("%s: the programs differ:\n  Linux:   %r\n  Windows: %r" % (name, texts[0], texts[1]))
        else:
            passed += 1
        print("%-24s exit %d, %d bytes printed" % (name, results[0][0], len(results[0][1])))

    # What they wrote: object files byte for byte, archives member by member (their dates are the
    # inputs' own), sprite files byte for byte, templates as info reads them back (they hold paths).
    def files(side):
        found = {}
        for base, _, names in os.walk(os.path.join(side.folder, FOLDER)):
            for name in names:
                found[os.path.relpath(os.path.join(base, name), side.folder).replace(os.sep, "/")] = \
                    os.path.join(base, name)
        return found
    written = [files(side) for side in sides]
    if sorted(written[0]) != sorted(written[1]):
        failures.append("the programs wrote different files:\n  Linux:   %s\n  Windows: %s" %
                        (sorted(written[0]), sorted(written[1])))
    for relative in sorted(set(written[0]) & set(written[1])):
        a, b = written[0][relative], written[1][relative]
        if relative.upper().endswith(".DAX"):
            continue
        if relative.lower().endswith((".zip", ".parkobj")):
            same = zip_contents(a) == zip_contents(b)
        else:
            same = open(a, "rb").read() == open(b, "rb").read()
        if same:
            passed += 1
        else:
            failures.append("%s differs" % relative)
    sys.stdout.flush()
    for failure in failures:
        print("compare-windows: " + failure, file=sys.stderr)
    sys.stderr.flush()
    if failures:
        print("compare-windows: %d of %d outputs differ" % (len(failures), passed + len(failures)))
    else:
        print("compare-windows: all %d outputs alike" % passed)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
