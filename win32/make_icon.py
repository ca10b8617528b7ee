#!/usr/bin/env python3
"""Writes a Windows icon file holding the given PNG images as they are
(an icon directory of PNG entries, which Windows reads since Vista).

    make_icon.py OUT.ico IMAGE.png...
"""
import struct
import sys


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("make_icon.py: not a PNG image")
    return struct.unpack(">II", data[16:24])


def main(out, images):
    pngs = [open(name, "rb").read() for name in images]
    header = struct.pack("<HHH", 0, 1, len(pngs))
    offset = len(header) + 16 * len(pngs)
    entries, bodies = b"", b""
    for data in pngs:
        width, height = png_size(data)
        # 256 pixels are written as 0 in the one-byte fields.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        bodies += data
        offset += len(data)
    with open(out, "wb") as ico:
        ico.write(header + entries + bodies)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2:])
