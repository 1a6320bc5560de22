#!/usr/bin/python3
"""Writes the generated part of the fuzz corpora into OUT/<target>/: valid pictures of every PNG kind
(grey, grey-alpha, RGB, RGBA and palette at each bit depth, with tRNS, interlaced), so the picture
target starts inside the reader instead of at its first check, and the hostile files the loaders must
refuse cheaply (pictures that inflate far past their size, headers of other kinds asking for 20000 x
20000, settings files edited by hand, atlases of many turned frames).

Usage: make_corpus.py OUT
"""

import os
import struct
import sys
import zlib


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def channels(colour):
    return {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]


def pack_row(samples, depth):
    """One row of samples (ints below 2**depth) as bytes, big-endian within each byte."""
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc, bits = (acc << depth) | s, bits + depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def raw_data(w, h, colour, depth, interlace, filters):
    """The filtered rows of a w x h picture of a simple pattern; row filters cycle through `filters`
    (only 0 and 2, which need no arithmetic on neighbours, are written here)."""
    n, top = channels(colour), (1 << depth) - 1
    if colour == 3:
        top = min(top, 3)  # palette indices stay inside the four-entry palette

    def sample(x, y, c):
        return (x * 7 + y * 13 + c * 5) % (top + 1)

    def rows(xs, ys):
        out, prev, k = b"", None, 0
        for y in ys:
            row = pack_row([sample(x, y, c) for x in xs for c in range(n)], depth)
            f = filters[k % len(filters)] if prev is not None else 0
            k += 1
            line = row if f == 0 else bytes((a - b) & 0xFF for a, b in zip(row, prev))
            out += bytes([f]) + line
            prev = row
        return out

    if not interlace:
        return rows(range(w), range(h))
    data = b""
    for x0, y0, dx, dy in ADAM7:
        xs, ys = list(range(x0, w, dx)), list(range(y0, h, dy))
        if xs and ys:
            data += rows(xs, ys)
    return data


def png(w, h, colour, depth, interlace=0, extra=b"", raw=None, filters=(0, 2)):
    ihdr = struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, interlace)
    if raw is None:
        raw = raw_data(w, h, colour, depth, interlace, filters)
    plte = chunk(b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255])) if colour == 3 else b""
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + plte + extra +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def pictures():
    out = {}
    for colour, depths in ((0, (1, 2, 4, 8, 16)), (2, (8, 16)), (3, (1, 2, 4, 8)), (4, (8, 16)), (6, (8, 16))):
        for depth in depths:
            for interlace in (0, 1):
                name = "valid-c%d-d%d%s.png" % (colour, depth, "-adam7" if interlace else "")
                out[name] = png(5, 3, colour, depth, interlace)
    out["valid-c3-trns.png"] = png(4, 2, 3, 2, extra=chunk(b"tRNS", bytes([0, 128])))
    out["valid-c0-trns.png"] = png(4, 2, 0, 8, extra=chunk(b"tRNS", struct.pack(">H", 7)))
    out["valid-c2-trns.png"] = png(4, 2, 2, 8, extra=chunk(b"tRNS", struct.pack(">HHH", 7, 14, 21)))
    out["valid-c2-d16-trns-adam7.png"] = png(9, 9, 2, 16, 1, extra=chunk(b"tRNS", struct.pack(">HHH", 1, 2, 3)))
    out["valid-1x1.png"] = png(1, 1, 6, 8)
    out["valid-gamma-text.png"] = png(3, 3, 2, 8, extra=chunk(b"gAMA", struct.pack(">I", 45455)) +
                                      chunk(b"tEXt", b"Comment\0made for the fuzz corpus"))
    # Hostile: far more image data than the size needs, a size over the limits, no data at all.
    out["flood-1x1-grey.png"] = png(1, 1, 0, 8, raw=bytes(1 << 20))
    out["flood-1x1-rgba.png"] = png(1, 1, 6, 8, raw=bytes(1 << 20))
    out["short-data-c3.png"] = png(8, 8, 3, 8, raw=bytes(9))
    out["huge-header.png"] = png(20000, 20000, 6, 8, raw=bytes(4))
    out["bmp-20000.bmp"] = (b"BM" + struct.pack("<IHHI", 54, 0, 0, 54) +
                            struct.pack("<IiiHHIIiiII", 40, 20000, 20000, 1, 24, 0, 0, 2835, 2835, 0, 0))
    out["jpeg-20000.jpg"] = (b"\xff\xd8\xff\xc0\x00\x11\x08" + struct.pack(">HH", 20000, 20000) +
                             b"\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xff\xd9")
    out["tiff-20000.tif"] = (b"II*\0" + struct.pack("<IH", 8, 2) + struct.pack("<HHII", 256, 4, 1, 20000) +
                             struct.pack("<HHII", 257, 4, 1, 20000) + struct.pack("<I", 0))
    out["gif-20000.gif"] = b"GIF89a" + struct.pack("<HH", 20000, 20000) + b"\0\0\0;"
    return out


def settings_text(values, end=None):
    body = "pebbletown-settings 1\n" + "".join("%s=%s\n" % (k, values[k]) for k in sorted(values))
    return (body + (end or "end %d %08x\n" % (len(values), zlib.crc32(body.encode()) & 0xFFFFFFFF))).encode()


def settings():
    good = {"UserConsent": "true", "level": "7", "muted": "false"}
    return {
        "unknown-text-value.txt": settings_text(dict(good, note="a later game's note = kept")),
        "hand-edited.txt": settings_text(good).replace(b"level=7", b"level=9"),
        "end-line-scribbled.txt": settings_text(good, end="end of file\n"),
        "known-key-wrong-shape.txt": settings_text(dict(good, level="seven")),
        "duplicate-key.txt": settings_text(good).replace(b"level=7\n", b"level=7\nlevel=8\n"),
    }


def atlas(frames, rotated):
    body = "".join("<key>f%d</key><dict><key>frame</key><string>{{%d,0},{64,64}}</string>"
                   "<key>rotated</key>%s</dict>" % (i, i % 7, "<true/>" if rotated else "<false/>")
                   for i in range(frames))
    return ("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>%s</dict>"
            "<key>metadata</key><dict><key>textureFileName</key><string>sheet.png</string></dict></dict>"
            "</plist>\n" % body).encode()


def atlases():
    return {"many-turned-frames.plist": atlas(300, True), "many-frames.plist": atlas(300, False)}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for target, files in (("png", pictures()), ("settings", settings()), ("atlas", atlases())):
        folder = os.path.join(sys.argv[1], target)
        os.makedirs(folder, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
