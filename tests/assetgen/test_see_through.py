#!/usr/bin/python3
"""Pictures the levels draw over what is inside them are see-through there,
and the parts things stand on or go behind are solid.

The juicer is drawn over the fruit and the pusher, the glass over the juice
frames, the jar over its liquid, the spoon and the drop, the medicine bottle
over the medicine rising in it; toys put into a box go behind its front.
The points are in each picture's own pixels (y down), worked out from where
the levels place the pictures (see the manifest comments).

Usage: test_see_through.py PACK_DIR
"""

import os
import sys
import unittest

from PIL import Image

PACK = sys.argv[1] if len(sys.argv) > 1 else "build/assets"

# At most this alpha counts as see-through: what lies behind keeps more
# than half of its colour.
CLEAR = 110
# At least this alpha counts as solid.
SOLID = 240

CASES = [
    # (picture, point, "clear" or "solid", what lies there)
    ("8 kitchen scene/machine/1.png", (201, 60), "clear",
     "a fruit resting in the juicer's mouth"),
    ("8 kitchen scene/machine/1.png", (201, 170), "clear",
     "the apple sunk into the chamber"),
    ("8 kitchen scene/machine/1.png", (162, 200), "clear",
     "the banana sunk into the chamber"),
    ("8 kitchen scene/machine/1.png", (201, 110), "clear",
     "the pusher pressed down"),
    ("8 kitchen scene/machine/1.png", (255, 90), "solid",
     "the spout's tip, where the juice stream begins"),
    ("8 kitchen scene/machine/1.png", (130, 300), "solid",
     "the motor base on the table"),
    ("8 kitchen scene/glass.png", (75, 40), "clear", "the full glass's juice"),
    ("8 kitchen scene/glass.png", (75, 140), "clear",
     "the first juice at the glass's floor"),
    ("1 mommy chackup/syrub/bottle-2.png", (100, 118), "clear",
     "the jar's liquid"),
    ("1 mommy chackup/syrub/bottle-2.png", (30, 150), "clear",
     "the jar's liquid near its bottom corner"),
    ("1 mommy chackup/syrub/bottle-2.png", (127, 50), "clear",
     "the spoon stirring"),
    ("1 mommy chackup/syrub/bottle-2.png", (97, 19), "clear",
     "the drop falling through the mouth"),
    ("1 mommy chackup/syrub/bottle.png", (74, 180), "clear",
     "the first medicine in the bottle"),
    ("1 mommy chackup/syrub/bottle.png", (74, 80), "clear",
     "the full bottle's medicine above the label"),
    ("1 mommy chackup/syrub/bottle.png", (74, 128), "solid", "the label"),
    ("5 room cleaning scene/tools/box.png", (40, 150), "solid",
     "a toy put away behind the box's front"),
    ("5 room cleaning scene/tools/box.png", (100, 195), "solid",
     "the front under the box's first star"),
]


class SeeThrough(unittest.TestCase):
    def test_pictures_show_what_is_inside_them(self):
        pictures = {}
        for path, (x, y), want, what in CASES:
            with self.subTest(picture=path, point=(x, y), what=what):
                if path not in pictures:
                    img = Image.open(os.path.join(PACK, path))
                    img.load()
                    pictures[path] = img.convert("RGBA").getchannel("A")
                alpha = pictures[path].getpixel((x, y))
                if want == "clear":
                    self.assertLessEqual(alpha, CLEAR, "covered: %s" % what)
                else:
                    self.assertGreaterEqual(alpha, SOLID,
                                            "not drawn: %s" % what)

    def test_backdrops_and_cabinets_have_no_holes(self):
        # A shadow or a highlight lies over what is drawn under it; were it to
        # replace it, the screen's black would show through (and the level
        # photos would be see-through there).
        backdrops = sorted(os.path.join(d, n)
                           for d, _, names in os.walk(PACK) for n in names
                           if n == "bg.png")
        self.assertGreater(len(backdrops), 5)
        # (picture, margin): the cabinet's frame has rounded corners.
        cases = [(path, 0) for path in backdrops]
        cases.append((os.path.join(PACK, "1 mommy chackup/syrub/closet.png"), 12))
        for path, margin in cases:
            with self.subTest(picture=os.path.relpath(path, PACK)):
                alpha = Image.open(path).convert("RGBA").getchannel("A")
                inner = alpha.crop((margin, margin, alpha.width - margin,
                                    alpha.height - margin))
                self.assertEqual(inner.getextrema()[0], 255)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
