#!/usr/bin/python3
"""Writes the game's pack index: every path of the generated pack's manifest-paths.txt, one a line, with
the picture's size for PNG pictures ("path<TAB>width<TAB>height"; 0 0 for other files). The program
checks a pack against it (--check-assets, and at start), whatever pack it is pointed at.

Usage: pack_index.py PACK_DIR OUT_FILE
"""

import os
import struct
import sys


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise SystemExit("%s: %s is not a PNG picture" % (os.path.basename(sys.argv[0]), path))
    return struct.unpack(">II", head[16:24])


def main():
    pack, out = sys.argv[1], sys.argv[2]
    with open(os.path.join(pack, "manifest-paths.txt"), encoding="utf-8") as f:
        paths = [line.rstrip("\n") for line in f if line.strip()]
    lines = []
    for p in paths:
        w, h = png_size(os.path.join(pack, p)) if p.lower().endswith(".png") else (0, 0)
        lines.append("%s\t%d\t%d\n" % (p, w, h))
    text = "".join(lines)
    old = None
    if os.path.exists(out):
        with open(out, encoding="utf-8") as f:
            old = f.read()
    if old != text:  # unchanged: the file keeps its time, nothing after it rebuilds
        with open(out + ".tmp", "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(out + ".tmp", out)


if __name__ == "__main__":
    main()
