#!/usr/bin/python3
"""The photo wall's overlay ("others/lastbg.png", drawn above the photos) is
open at each of the photo places of the level table (as the build's layout
export has them): its centre and a point just inside each corner of the
photo are fully transparent; and every place keeps its photo on the
screen.

Usage: test_photo_wall.py PACK_DIR LAYOUT_JSON
"""

import json
import math
import os
import sys
import unittest

from PIL import Image

PACK = sys.argv[1] if len(sys.argv) > 1 else "build/assets"
LAYOUT = sys.argv[2] if len(sys.argv) > 2 else "build/layout.json"


def photo_places():
    """(centre x, y as window fractions from the bottom left, x scale,
    y scale, clockwise degrees) of each place in the level table."""
    with open(LAYOUT, encoding="utf-8") as f:
        layout = json.load(f)
    dw, dh = layout["design"]
    return [(row["photo"]["at"][0] / dw, row["photo"]["at"][1] / dh)
            + tuple(row["photo"]["scale"]) + (row["photo"]["rotation"],)
            for row in layout["levels"]], layout["levelCount"]


class PhotoWall(unittest.TestCase):
    def test_every_photo_place_is_open(self):
        places, count = photo_places()
        self.assertEqual(len(places), count)
        wall = Image.open(os.path.join(PACK, "others", "lastbg.png"))
        wall.load()
        alpha = wall.convert("RGBA").getchannel("A")
        w, h = wall.size
        # The photo is a whole window picture shrunk by the place's scale.
        for n, (fx, fy, sx, sy, degrees) in enumerate(places, 1):
            cx, cy = fx * w, (1 - fy) * h
            a = math.radians(degrees)
            points = {"centre": (cx, cy)}
            for name, (ux, uy) in {"top left": (-1, -1), "top right": (1, -1),
                                   "bottom right": (1, 1),
                                   "bottom left": (-1, 1)}.items():
                dx, dy = ux * (sx * w / 2 - 1), uy * (sy * h / 2 - 1)
                points[name] = (cx + dx * math.cos(a) - dy * math.sin(a),
                                cy + dx * math.sin(a) + dy * math.cos(a))
            for name, (x, y) in points.items():
                with self.subTest(level=n, point=name):
                    px = (min(w - 1, max(0, round(x))),
                          min(h - 1, max(0, round(y))))
                    self.assertEqual(alpha.getpixel(px), 0,
                                     "covered at %s" % (px,))
        # Every photo lies on the screen, its turned corners included.
        for n, (fx, fy, sx, sy, degrees) in enumerate(places, 1):
            a = math.radians(degrees)
            hw, hh = sx * w / 2, sy * h / 2
            ex = hw * abs(math.cos(a)) + hh * abs(math.sin(a))
            ey = hw * abs(math.sin(a)) + hh * abs(math.cos(a))
            with self.subTest(level=n, check="on screen"):
                self.assertGreaterEqual(fx * w - ex, -0.5)
                self.assertLessEqual(fx * w + ex, w + 0.5)
                self.assertGreaterEqual(fy * h - ey, -0.5)
                self.assertLessEqual(fy * h + ey, h + 0.5)
        # Between the places the wall is drawn: not an empty picture.
        self.assertEqual(alpha.getpixel((w // 2, h - 8)), 255)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
