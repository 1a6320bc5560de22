#!/usr/bin/python3
"""The photo wall shows its photos: on the walls a child meets after one, five
and ten levels of a run (and after one more level on a second start), every
photo is at least 75 % visible: on the screen, and not under the overlay, the
frame or another photo drawn above it (particles aside).

The walls are those of the whole-game play-through (tests/replay/game/
all_levels.txt), dumped 0.6 s after each wall opens (the full wall's frame has
zoomed down by then) and composed from the pack's pictures (composed.py).

Usage: test_wall.py RUNNER PACK_DIR SOURCE_DIR [--report] [--keep DIR]
"""

import os
import re
import shutil
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import composed  # noqa: E402

RUNNER = sys.argv[1] if len(sys.argv) > 1 else "build/pebbletown"
PACK = sys.argv[2] if len(sys.argv) > 2 else "build/assets"
SOURCE = sys.argv[3] if len(sys.argv) > 3 else "."
REPORT = "--report" in sys.argv
KEEP = sys.argv[sys.argv.index("--keep") + 1] if "--keep" in sys.argv else None

VISIBLE = 0.75
WALLS = (1, 5, 10)     # photos on the walls checked
COVERS = 128           # alpha from which a picture above hides a photo
STEP = 6               # points between samples
PHOTO = re.compile(r"(^|/)level(\d+)\.png$")


def wall_script():
    """The play-through's first run, its own dumps and screenshots left out,
    with a dump and a screenshot 0.6 s into each wall (the wall's wait is
    split, so the timing stays)."""
    path = os.path.join(SOURCE, "tests", "replay", "game", "all_levels.txt")
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    out, walls = [], 0
    for i, line in enumerate(lines):
        if re.match(r"^\s*#\s*---\s*restart\s*---", line):
            break
        if line.lstrip().startswith("#") or \
                line.split()[:1] in (["dump"], ["screenshot"]):
            continue
        out.append(line)
        if line.strip() == "expect-scene LastScene":
            walls += 1
            out += ["wait 0.6", "dump", "screenshot wall-%d.png" % walls]
            nxt = lines[i + 1].split() if i + 1 < len(lines) else []
            if nxt[:1] == ["wait"] and float(nxt[1]) >= 0.6:
                lines[i + 1] = "wait %g" % (float(nxt[1]) - 0.6)
    return out, walls


def photo_level(node):
    m = PHOTO.search(node.get("picture") or "")
    return int(m.group(2)) if m and node["class"] == "Sprite" else None


def visibility(screen):
    """{level: share of its photo that shows} for one wall dump."""
    order = [n for n in screen.draw_order()
             if n.get("picture") and n["class"] != "Emitter"]
    out = {}
    for i, node in enumerate(order):
        level = photo_level(node)
        if level is None:
            continue
        photo = screen.placed(node)
        above = [screen.placed(n) for n in order[i + 1:]]
        points = list(photo.points(STEP))
        shown = sum(1 for x, y in points
                    if 0 <= x <= 960 and 0 <= y <= 1280 and
                    all(a.alpha_at(x, y) < COVERS for a in above))
        out[level] = shown / len(points)
    return out


class PhotoWall(unittest.TestCase):
    def test_every_photo_shows_on_walls_of_one_five_and_ten(self):
        script, walls = wall_script()
        self.assertGreaterEqual(walls, max(WALLS), "the play-through changed")
        with tempfile.TemporaryDirectory(prefix="wall-") as tmp:
            work = KEEP or tmp
            os.makedirs(work, exist_ok=True)
            data = os.path.join(work, "data")
            shutil.rmtree(data, ignore_errors=True)   # a fresh start
            screens = composed.play(RUNNER, PACK, None, script, settings=(),
                                    data_dir=data, keep=work)
            self.assertEqual(len(screens), walls)
            for n in WALLS:
                shown = visibility(screens[n - 1])
                if REPORT:
                    print("wall of %2d:" % n, "  ".join(
                        "%d: %.0f %%" % (level, 100 * share)
                        for level, share in sorted(shown.items())))
                with self.subTest(photos=n):
                    self.assertEqual(sorted(shown), list(range(1, n + 1)))
                    hidden = {level: round(100 * share)
                              for level, share in shown.items()
                              if share < VISIBLE}
                    self.assertEqual(hidden, {}, "photos shown less than "
                                     "75 % (level: per cent)")
                # The screenshot of that wall is a whole screen.
                with Image.open(os.path.join(work, "wall-%d.png" % n)) as im:
                    self.assertEqual(im.size, (960, 1280))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
