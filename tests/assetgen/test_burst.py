#!/usr/bin/python3
"""The gold star burst celebrates a choice without hiding what it celebrates:
after each dress-up choice, and after the steps of levels 1, 2 and 6 that
end in a burst, no star lies on the character's face, and on the photo wall
no star lies on the newest photo (a lone photo: level 3's).

Each case is played twice from the same seed, with the pack and with a copy
whose star picture is clear; the screenshots taken at several moments of the
burst differ only where a star is drawn. No such pixel may lie in the face
area (the levels' layout export) or in the photo's place.

Usage: test_burst.py RUNNER PACK_DIR LAYOUT_JSON
"""

import json
import math
import os
import plistlib
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import composed  # noqa: E402

from PIL import Image, ImageChops  # noqa: E402

RUNNER = sys.argv[1] if len(sys.argv) > 1 else "build/pebbletown"
PACK = sys.argv[2] if len(sys.argv) > 2 else "build/assets"
LAYOUT = sys.argv[3] if len(sys.argv) > 3 else "build/layout.json"

# Moments after a choice (seconds) at which the screen is looked at: the
# burst's first stars, its widest spread and its last ones.
MOMENTS = (0.05, 0.15, 0.25, 0.35, 0.5)
STAR = 40   # summed channel difference from which a pixel shows a star


def tools(folder, numbers):
    return ['tap "%s/tools/%d.png"' % (folder, k) for k in numbers]


# (what, scene, taps; each tap is a choice, the screen is looked at after it)
DRESS_UP = [
    ("level 3: every choice", "BabyBirthdayScene",
     tools("4 baby birthday scene", range(1, 6))),
    ("level 4: cap, muffler, arms", "SnowmanScene",
     ['tap "4 snow man scene/grid/%d.png"' % k for k in (1, 2, 3)]),
    ("level 5: clothes, hair, hair catch, shoes", "ReadyForSchool",
     tools("6 little girl ready for school", range(1, 5))),
    ("level 8: every choice", "ReadyForOfficeScene",
     tools("9 ready for office scene", range(1, 6))),
    ("level 9: every choice", "WeddingScene",
     tools("10 wedding scene", range(1, 6))),
]


REPLAY = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                      os.pardir, "replay")


def replay_until(script, stop):
    """The commands of a replay script before the first line starting with
    `stop` (comments, expectations and screenshots left out)."""
    out = []
    with open(os.path.join(REPLAY, script), encoding="utf-8") as f:
        for line in f:
            line = line.split("  #")[0].strip()
            if line.startswith(stop):
                return out
            if line and not line.startswith(("#", "expect", "screenshot")):
                out.append(line)
    raise LookupError("%s has no line %r" % (script, stop))


SPA_DUCK = 'drag "3 baby spa scene/items/5.png"'
FEED = 'drag "2 baby care scene/btns/%s.png" 540 600'
DISH = 'drag "8 kitchen scene/food/%d.png" 411 721 10 0.2'

# (what, scene, lines before the first step, steps, the scene whose face
# area is kept clear). Each step is a choice
# or a few lines after which the burst starts; the screen is looked at after
# it. The levels that burst a while after the child's move wait for it:
# level 1 two seconds after the duck lands (the giggle, then the burst at the
# level's end), level 2 two seconds after a food is taken.
OTHERS = [
    ("level 1: the burst at the end", "BabySpaScene",
     replay_until("care/baby_spa.txt", SPA_DUCK) + ["wait 0.5"],
     [[SPA_DUCK + " 823 595", "wait 1.98"]], "BabySpaScene"),
    ("level 2: apple and banana", "BabyCareScene", ["wait 1.2"],
     [[FEED % "apple", "wait 2"], [FEED % "banana", "wait 2"]],
     "BabyCareScene"),
    ("level 6: the start, two dishes", "GirlEatingScene", [],
     [["frames 1"], ["wait 1", DISH % 1], ["wait 1", DISH % 2]],
     "GirlEatingScene"),
    # Level 10's reward is a pink burst, when the mother has had her syrup.
    ("level 10: the burst at the end", "SelectionScene",
     replay_until("household/level10.txt", "# Feed the mother."),
     [["drag 101.2 896.8 641 879", "wait 1.8"]], "MommyCheckupScene"),
]

# The bursts' pictures, cleared in the pack without stars.
BURSTS = ("star.plist", "checkup scene/rainbow magicals.plist")


def look_after(taps, setup=("wait 1.2",), prefix="shot"):
    """Script lines: the setup, then each tap (a line or a list of them) and
    a screenshot at each moment; the names of the screenshots in order."""
    lines, names = list(setup), []
    for i, tap in enumerate(taps):
        lines.extend([tap] if isinstance(tap, str) else tap)
        t = 0.0
        for m in MOMENTS:
            lines.append("wait %.3f" % (m - t))
            t = m
            names.append("%s-%d-%.2f.png" % (prefix, i, m))
            lines.append("screenshot %s" % names[-1])
        lines.append("wait 1")
    return lines, names


def starless_pack(pack, into):
    """A copy of the pack (links) whose bursts draw nothing."""
    textures = set()
    for burst in BURSTS:
        with open(os.path.join(pack, burst), "rb") as f:
            textures.add(os.path.join(os.path.dirname(burst),
                                      plistlib.load(f)["textureFileName"]))
    for root, dirs, files in os.walk(pack):
        rel = os.path.relpath(root, pack)
        os.makedirs(os.path.join(into, rel), exist_ok=True)
        for name in files:
            src = os.path.join(root, name)
            dst = os.path.join(into, rel, name)
            if os.path.normpath(os.path.join(rel, name)) in textures:
                with Image.open(src) as img:
                    Image.new("RGBA", img.size, (0, 0, 0, 0)).save(dst)
            else:
                os.symlink(os.path.abspath(src), dst)


def screenshots(pack, scene, script, names, into):
    os.makedirs(into)
    composed.play(RUNNER, pack, scene, script,
                  settings=("UserConsent=true", "level=10"), keep=into)
    shots = []
    for n in names:
        with Image.open(os.path.join(into, n)) as img:
            shots.append(img.convert("RGB"))
    return shots


def star_pixels(with_stars, without, inside):
    """Screen pixels (x, y down) where a star is drawn and `inside(x, y)`
    (world points) holds."""
    diff = ImageChops.difference(with_stars, without)
    w, h = diff.size
    out = []
    bbox = diff.getbbox()
    if not bbox:
        return out
    px = diff.load()
    for y in range(bbox[1], bbox[3]):
        for x in range(bbox[0], bbox[2]):
            if sum(px[x, y]) >= STAR and inside(x + 0.5, h - y - 0.5):
                out.append((x, y))
    return out


def in_box(box):
    x, y, w, h = box
    return lambda px, py: x <= px <= x + w and y <= py <= y + h


def in_photo(place, design):
    """Inside the photo shown at a wall place: a whole screen at its scale,
    turned clockwise by its rotation about its centre."""
    (cx, cy), (sx, sy) = place["at"], place["scale"]
    hw, hh = design[0] * sx / 2, design[1] * sy / 2
    a = math.radians(place["rotation"])

    def inside(px, py):
        dx, dy = px - cx, py - cy
        # Turned back counter-clockwise (y up) into the photo's own axes.
        u = dx * math.cos(a) - dy * math.sin(a)
        v = dx * math.sin(a) + dy * math.cos(a)
        return abs(u) <= hw and abs(v) <= hh
    return inside


class Burst(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="burst-")
        cls.starless = os.path.join(cls.tmp, "starless")
        starless_pack(PACK, cls.starless)
        with open(LAYOUT, encoding="utf-8") as f:
            cls.layout = json.load(f)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def pair(self, name, scene, script, names):
        return (screenshots(PACK, scene, script, names,
                            os.path.join(self.tmp, name + "-stars")),
                screenshots(self.starless, scene, script, names,
                            os.path.join(self.tmp, name + "-none")))

    def test_no_star_on_a_face_after_a_choice(self):
        cases = [(what, scene, ("wait 1.2",), taps, scene)
                 for what, scene, taps in DRESS_UP] + OTHERS
        for what, scene, setup, taps, face_of in cases:
            script, names = look_after(taps, setup)
            stars, none = self.pair(face_of, scene, script, names)
            face = in_box(self.layout[face_of]["faceArea"])
            seen = 0
            for name, a, b in zip(names, stars, none):
                with self.subTest(level=what, shot=name):
                    hits = star_pixels(a, b, face)
                    self.assertEqual(hits[:5], [], "%d star pixels on the face"
                                     % len(hits))
                seen += bool(ImageChops.difference(a, b).getbbox())
            with self.subTest(level=what):
                # The burst is there to be seen, beside the face.
                self.assertGreater(seen, len(names) // 2)

    def test_no_star_on_a_lone_photo_on_the_wall(self):
        # Level 3 chosen on the level selection and dressed, its photo taken:
        # the wall marks it.
        taps = tools("4 baby birthday scene", range(1, 6))
        script = ["wait 0.5", 'tap "selection/3.png"', "wait 1.2"] + [
            c for t in taps for c in (t, "wait 1.1")] + [
            'tap "others/next.png"', "wait 3", 'tap "others/next.png"']
        names = []
        t = 0.0
        for m in (0.05, 0.15, 0.3, 0.5, 0.8):
            script += ["wait %.3f" % (m - t), "screenshot wall-%.2f.png" % m]
            names.append("wall-%.2f.png" % m)
            t = m
        stars, none = self.pair("wall", "SelectionScene", script, names)
        photo = in_photo(self.layout["levels"][2]["photo"],
                         self.layout["design"])
        seen = 0
        for name, a, b in zip(names, stars, none):
            with self.subTest(shot=name):
                hits = star_pixels(a, b, photo)
                self.assertEqual(hits[:5], [], "%d star pixels on the photo"
                                 % len(hits))
            seen += bool(ImageChops.difference(a, b).getbbox())
        self.assertGreater(seen, 1)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
