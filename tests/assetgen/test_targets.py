#!/usr/bin/python3
"""What a child aims at is drawn there, and big enough to press.

For every target a level tests a
touch or a dragged thing against (a hidden box, a marker, a drop point, the
place a worn thing sits), the part of it that lies on the picture it stands
for (the baby's head, the mouth, the juicer, the box...) and not on the
backdrop.

The screen is composed from the runner's `dump` of the level at the step that
uses the target and from the pack's pictures (composed.py); hidden boxes of
level 1 come from the layout export. One row a target, with the share of its
area that must lie on a drawn pixel (alpha >= 128) of the feature's pictures.

Every picture a child presses or drags is at least 44 CSS pixels a side on a
phone 390 CSS pixels wide, on which the design's width is shown: its side in
points (the pack's picture size times the node's scale in the dump) times
390 / design width.

The level selection's miniatures (tools/assetgen/manifest/level-icons.txt)
put each picture where its level's screen shows it: every layer lies within
a few points of a node of the dump showing that picture, at its scale.

Usage: test_targets.py RUNNER PACK_DIR LAYOUT_JSON [--report]
"""

import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import composed  # noqa: E402

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                     "tools", "assetgen")
sys.path.insert(0, TOOLS)
import assetgen  # noqa: E402

RUNNER = sys.argv[1] if len(sys.argv) > 1 else "build/pebbletown"
PACK = sys.argv[2] if len(sys.argv) > 2 else "build/assets"
LAYOUT = sys.argv[3] if len(sys.argv) > 3 else "build/layout.json"
REPORT = "--report" in sys.argv

DRAWN = 128   # alpha from which a pixel counts as drawn


def tap_each(pattern, n, wait=1.1):
    out = ["wait 1.2"]
    for k in range(1, n + 1):
        out += ['tap "%s"' % (pattern % k), "wait %s" % wait]
    return out


PULSE_DUMPS = [c for _ in range(11) for c in ("dump", "wait 0.2")]


def replay_until(script, stop):
    """The commands of a replay script (tests/replay) before its line
    `stop`, without its expectations, screenshots and dumps."""
    out = []
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                        os.pardir, "replay", script)
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.strip() == stop:
                return out
            line = line.split("  #")[0].strip()
            if line and not line.startswith(
                    ("#", "expect", "screenshot", "dump")):
                out.append(line)
    raise LookupError("%s has no line %r" % (script, stop))

# Each setup plays one level to the steps its targets belong to and dumps the
# screen there; rows name the setup and the dump (counted from 0).
SETUPS = {
    "level1": ("BabySpaScene", ["wait 0.5", "dump"]),
    "level2": ("BabyCareScene", ["wait 0.5", "dump"]),
    "level6a": ("GirlEatingScene", ["wait 0.5", "dump"]),
    "level6b": ("JuiceScene", ["wait 0.5", "dump"]),
    "level7": ("RoomCleaningScene", ["wait 0.5", "dump", "wait 6", "dump"]),
    "level3": ("BabyBirthdayScene",
               tap_each("4 baby birthday scene/tools/%d.png", 5) + ["dump"]),
    "level4": ("SnowmanScene", ["wait 0.5"] + [
        c for k in (1, 2, 3)
        for c in ('tap "4 snow man scene/grid/%d.png"' % k, "wait 1.1")]
        + ["dump"]),
    "level5": ("ReadyForSchool",
               tap_each("6 little girl ready for school/tools/%d.png", 4)
               + ["dump"]),
    "level8": ("ReadyForOfficeScene",
               tap_each("9 ready for office scene/tools/%d.png", 5) + ["dump"]),
    "level9": ("WeddingScene",
               tap_each("10 wedding scene/tools/%d.png", 5) + ["dump"]),
    # The level selection with every level open, the juice level in its
    # first frame (the apple's pulse starts at full size), the check-up's
    # cabinet with its bottles and spoon.
    "selection": ("SelectionScene", ["wait 0.5", "dump"]),
    "level2-rest": ("BabyCareScene", ["wait 1.5", "dump"]),
    # The next buttons pulse: dumps a fifth of a second apart over a whole
    # pulse, the popup's once its button has grown (from 2.6 s to 3.6 s).
    "level3-next": ("BabyBirthdayScene",
                    tap_each("4 baby birthday scene/tools/%d.png", 5)
                    + ["wait 2"] + PULSE_DUMPS),
    "popup": ("PopUp", ["wait 3.6"] + PULSE_DUMPS),
    "level10-start": ("MommyCheckupScene", ["wait 1.5", "dump"]),
    # Level 10 played from the selection until the spoon to drink from
    # shows; a finger takes it (it shrinks to 0.8 while held).
    "level10-drink": ("SelectionScene", replay_until(
        "household/level10.txt", "# Feed the mother.") + [
        "down 101.2 896.8", "move 300 880", "dump", "up 300 880"]),
    "level6b-rest": ("JuiceScene", ["frames 1", "dump"]),
    "level10": ("MommyCheckupScene", [
        "wait 1.5",
        'tap "1 mommy chackup/grid/1.png"',      # ECG: the wire's pads
        "wait 1", "dump",
        "wait 5",
        'down "1 mommy chackup/grid/3.png"', "move 300 700",  # stethoscope
        "dump", "move 540 600", "up 540 600",
        "wait 4.5",
        'tap "1 mommy chackup/grid/5.png"',      # scanner
        # the middle of the probe's range
        'down "checkup scene/led-2.png"', "move 500 380", "move 529 328",
        "wait 0.5", "dump",
        "move 600 300", "up 600 300", "wait 1",
        'drag "1 mommy chackup/grid/4.png" 600 700', "wait 1",
        'tap "1 mommy chackup/grid/2.png"',      # the cabinet: jar and spoon
        "wait 1", "dump"]),
}

def worn(what, setup, folder, body, need, band=None, skip=()):
    """A dress-up slot: each of its five pictures, where the level shows
    them, lies on the body (or head) it is worn on. A hat or a clip sits on
    the head: only its lowest `band` (part of its drawn height) is tested;
    a hat whose brim touches no head fails."""
    pictures = [folder % k for k in range(1, 6) if k not in skip]
    return (what, setup, 0, ("drawn", {"pictures": pictures}, pictures, band),
            [{"picture": p} for p in body], need)


BABY3 = ["4 baby birthday scene/character/baby-body.png",
         "4 baby birthday scene/character/dress.png",
         "4 baby birthday scene/character/normal.png"]
SNOWMAN = ["4 snow man scene/character/body.png"]
GIRL5 = ["6 little girl ready for school/character/body.png",
         "6 little girl ready for school/character/normal.png"]
GIRL5_HAIR = GIRL5 + ["6 little girl ready for school/hairs/1.png"]
WOMAN8 = ["9 ready for office scene/character/body-.png"]
WOMAN8_HAIR = WOMAN8 + ["9 ready for office scene/hairs/1.png"]
WOMAN8_DRESSED = WOMAN8 + ["9 ready for office scene/clothes/%d.png" % k
                           for k in range(1, 6)]
BRIDE = ["10 wedding scene/character/body.png"]
BRIDE_HAIR = BRIDE + ["10 wedding scene/hair/1.png"]

MOTHER = [{"picture": "1 mommy chackup/character/body.png"},
          {"picture": "1 mommy chackup/character/hair.png"}]

# (what, setup, dump, target, features, share that must be drawn)
# A target is ("area", NAME): a hidden box of level 1 from the layout export;
# ("face", SCENE): the face a dress-up level keeps its star burst off (export);
# ("box", NODE): a node's box; ("drawn", NODE, [other pictures]): the drawn
# pixels of a node's picture, and of the other pictures that take its place
# (each must meet the share); ("point", NODE): the centre of a node. NODE and
# the features are subsets of the dump's node lines.
ROWS = [
    ("level 1: the shampoo, sponge and shower area on the head", "level1", 0,
     ("area", "headArea"),
     [{"picture": "baby scene/baby-body.png"},
      {"picture": "baby care scene/simple.png"}], 0.6),
    ("level 1: the soap and shower area on the body", "level1", 0,
     ("area", "bodyArea"),
     [{"picture": "baby scene/baby-body.png"}], 0.9),
    ("level 2: the mouth on the baby's face", "level2", 0,
     ("box", {"picture": "4 baby birthday scene/character/normal.png",
              "visible": False}),
     [{"picture": "4 baby birthday scene/character/baby-body.png"},
      {"picture": "4 baby birthday scene/character/normal.png",
       "visible": True}], 0.75),
    ("level 6: the mouth on the girl's face", "level6a", 0,
     ("box", {"picture": "others/next.png", "scale": [0.3, 0.3]}),
     [{"picture": "6 little girl ready for school/bachi.png"},
      {"picture": "6 little girl ready for school/character/normal.png"}],
     0.9),
    ("level 6: the juicer's drop area on the juicer", "level6b", 0,
     ("box", {"picture": "8 kitchen scene/machine/drop-area.png"}),
     [{"picture": "8 kitchen scene/machine/1.png", "inside": True}], 0.6),
    ("level 6: the juice filling lies in the glass", "level6b", 0,
     ("box", {"picture": "j5.png"}),
     [{"picture": "8 kitchen scene/glass.png", "inside": True}], 0.8),
    ("level 7: each box's drop point on the box", "level7", 1,
     ("point", {"picture": "5 room cleaning scene/tools/star.png"}),
     [{"picture": "5 room cleaning scene/tools/box.png"}], 1.0),
    worn("level 4: the hats on the snowman's head", "level4",
         "4 snow man scene/caps/%d.png", SNOWMAN, 0.1, band=0.2),
    worn("level 4: the scarves on the snowman", "level4",
         "4 snow man scene/necklace/%d.png", SNOWMAN, 0.7),
    # The twigs rise outwards: their lowest fifth is where they leave the body.
    worn("level 4: the twig arms from the snowman's middle", "level4",
         "4 snow man scene/hands/%d.png", SNOWMAN, 0.3, band=0.2),
    ("level 4: the faces on the snowman's head", "level4", 0,
     ("drawn", {"picture": "4 snow man scene/character/happy.png"},
      ["4 snow man scene/character/sad.png"]),
     [{"picture": p} for p in SNOWMAN], 0.9),
    worn("level 5: the hair round the girl's head", "level5",
         "6 little girl ready for school/hairs/%d.png", GIRL5, 0.4),
    worn("level 8: the hair round the woman's head", "level8",
         "9 ready for office scene/hairs/%d.png", WOMAN8, 0.4),
    ("level 3: the cake held in front of the baby", "level3", 0,
     ("drawn", {"picture": "4 baby birthday scene/birthday cake/1.png"},
      ["4 baby birthday scene/birthday cake/%d.png" % k for k in range(2, 6)]),
     [{"picture": p} for p in BABY3], 0.9),
    worn("level 5: the school clothes on the girl", "level5",
         "6 little girl ready for school/clothes/%d.png", GIRL5, 0.8),
    worn("level 5: the shoes on the girl's feet", "level5",
         "6 little girl ready for school/shoes/%d.png", GIRL5, 0.12),
    worn("level 5: the hair clips in the hair", "level5",
         "6 little girl ready for school/hair catch/%d.png", GIRL5_HAIR, 0.6,
         band=0.3),
    worn("level 8: the office clothes on the woman", "level8",
         "9 ready for office scene/clothes/%d.png", WOMAN8, 0.75),
    worn("level 8: the coats on the woman", "level8",
         "9 ready for office scene/coats/%d.png", WOMAN8_DRESSED, 0.65),
    worn("level 8: the shoes on the woman's feet", "level8",
         "9 ready for office scene/shoes/%d.png", WOMAN8, 0.12),
    worn("level 8: the necklaces on the woman", "level8",
         "9 ready for office scene/necklace/%d.png", WOMAN8_HAIR, 0.6),
    worn("level 9: the hair round the bride's head", "level9",
         "10 wedding scene/hair/%d.png", BRIDE, 0.4),
    worn("level 9: the dresses on the bride", "level9",
         "10 wedding scene/dresses/%d.png", BRIDE, 0.45),
    worn("level 9: the crowns on the bride's hair", "level9",
         "10 wedding scene/crowns/%d.png", BRIDE_HAIR, 0.1, band=0.2),
    worn("level 9: the bouquets in the bride's hands", "level9",
         "10 wedding scene/flowes/%d.png", BRIDE, 0.2),
    # The face each dress-up level keeps its star burst off lies on the face.
    ("level 3: the face area on the baby's face", "level3", 0,
     ("face", "BabyBirthdayScene"), [{"picture": p} for p in BABY3], 0.95),
    ("level 4: the face area on the snowman's face", "level4", 0,
     ("face", "SnowmanScene"), [{"picture": p} for p in SNOWMAN], 0.95),
    ("level 5: the face area on the girl's face", "level5", 0,
     ("face", "ReadyForSchool"), [{"picture": p} for p in GIRL5], 0.95),
    ("level 8: the face area on the woman's face", "level8", 0,
     ("face", "ReadyForOfficeScene"), [{"picture": p} for p in WOMAN8], 0.95),
    ("level 9: the face area on the bride's face", "level9", 0,
     ("face", "WeddingScene"), [{"picture": p} for p in BRIDE], 0.95),
    # ... and so does the face levels 1, 2 and 6 keep theirs off.
    ("level 1: the face area on the baby's face", "level1", 0,
     ("face", "BabySpaScene"), [{"picture": p} for p in
                                ("baby scene/baby-body.png",
                                 "baby care scene/simple.png")], 0.95),
    ("level 2: the face area on the baby's face", "level2-rest", 0,
     ("face", "BabyCareScene"), [{"picture": p} for p in BABY3], 0.95),
    ("level 10: the face area on the mother's face", "level10-start", 0,
     ("face", "MommyCheckupScene"),
     [{"picture": "1 mommy chackup/character/body.png"}], 0.95),
    ("level 6: the face area on the girl's face", "level6a", 0,
     ("face", "GirlEatingScene"), [{"picture": p} for p in
                                   ("6 little girl ready for school/bachi.png",
                                    "6 little girl ready for school/"
                                    "character/normal.png")], 0.95),
    ("level 3: the bib on the baby", "level3", 0,
     ("drawn", {"picture": "4 baby birthday scene/bibs/1.png"},
      ["4 baby birthday scene/bibs/%d.png" % k for k in range(2, 6)]),
     [{"picture": p} for p in BABY3], 0.8),
    ("level 3: the cap on the baby's head", "level3", 0,
     ("drawn", {"picture": "4 baby birthday scene/birthday cap/1.png"},
      ["4 baby birthday scene/birthday cap/%d.png" % k for k in range(2, 6)],
      0.2),
     [{"picture": p} for p in BABY3], 0.1),
    ("level 10: the ECG wire's pads on the mother", "level10", 0,
     ("drawn", {"picture": "checkup scene/buttons/wire.png"}, []),
     MOTHER, 0.3),
    ("level 10: the stethoscope's place on the chest", "level10", 1,
     ("box", {"picture": "checkup scene/point.png", "visible": True}),
     MOTHER, 0.9),
    ("level 10: the scanner's place on the mother", "level10", 2,
     ("box", {"picture": "checkup scene/led-2.png"}),
     MOTHER, 0.5),
    ("level 10: the mouth on the mother's face", "level10", 3,
     ("box", {"picture": "others/star 1.png"}),
     MOTHER, 0.8),
    ("level 10: the spoon's bowl on the spoon", "level10", 3,
     ("point", {"picture": "1 mommy chackup/syrub/for-spoon.png"}),
     [{"picture": "1 mommy chackup/syrub/spoon.png"}], 1.0),
    ("level 10: the jar the spoon dips into", "level10", 3,
     ("box", {"picture": "1 mommy chackup/syrub/bottle-2.png"}),
     [{"picture": "1 mommy chackup/syrub/bottle-2.png", "inside": True}],
     0.6),
]

# A phone 390 CSS pixels wide shows the design's width; Apple's and Google's
# guides ask for 44 (CSS) pixels for a finger.
PHONE_CSS_WIDTH = 390
FINGER_CSS = 44


def pressed(what, setup, dump, pictures, need=FINGER_CSS):
    """Pictures a child presses or drags on one screen (`dump`: one dump or
    a range of them, for a picture that pulses): each (every visible node
    showing it, or matching a subset of a node line) at least `need` CSS
    pixels on its shorter side."""
    return (what, setup, dump,
            [p if isinstance(p, dict) else {"picture": p} for p in pictures],
            need)


def numbered(pattern, count, first=1):
    return [pattern % k for k in range(first, first + count)]


# (what, setup, dump, pictures, CSS pixels each must reach)
PRESSED = [
    pressed("selection: the level icons and the home button", "selection", 0,
            ["selection/level-icon.png", "others/home.png"]),
    pressed("a level's next button, all through its pulse", "level3-next",
            range(11), ["others/next.png"]),
    pressed("the popup's next button, all through its pulse", "popup",
            range(11), ["others/next.png"]),
    pressed("level 1: the bath tools in their panel", "level1", 0,
            numbered("3 baby spa scene/items/%d.png", 5)),
    pressed("level 2: the foods and drinks on the table", "level2", 0,
            ["2 baby care scene/btns/%s.png" % n for n in
             ("apple", "banana", "strawberry", "feeding bottel", "juice")]),
    # The cherry sits between the banana and the strawberry; see the note
    # at its picture in manifest/care.txt.
    pressed("level 2: the cherry", "level2", 0,
            ["2 baby care scene/btns/cherry.png"]),
    pressed("level 3: the tools", "level3", 0,
            numbered("4 baby birthday scene/tools/%d.png", 5)),
    pressed("level 4: the three choices", "level4", 0,
            numbered("4 snow man scene/grid/%d.png", 3)),
    pressed("level 5: the tools", "level5", 0,
            numbered("6 little girl ready for school/tools/%d.png", 5)),
    pressed("level 6: the foods on the table", "level6a", 0,
            numbered("8 kitchen scene/food/%d.png", 5)),
    pressed("level 6: the fruits and the juicer's pusher", "level6b-rest", 0,
            ["8 kitchen scene/machine/%s.png" % n for n in
             ("apple", "strawberry", "banana", "2")]),
    pressed("level 7: the toys to tidy", "level7", 0,
            numbered("5 room cleaning scene/room acceds/%d.png", 8)),
    pressed("level 8: the tools", "level8", 0,
            numbered("9 ready for office scene/tools/%d.png", 5)),
    pressed("level 9: the tools", "level9", 0,
            numbered("10 wedding scene/tools/%d.png", 5)),
    pressed("level 10: the check-up tools", "level10-start", 0,
            numbered("1 mommy chackup/grid/%d.png", 5)),
    # The bottles on the shelves, not their small pictures on the
    # prescription (at 0.6), which nobody presses.
    pressed("level 10: the medicines in the cabinet", "level10", 3,
            [{"picture": p, "scale": [1, 1]}
             for p in numbered("1 mommy chackup/syrub/%d.png", 6)]),
    # The spoon in the cabinet, and the one the mother drinks from (at 0.8).
    pressed("level 10: the spoon", "level10", 3,
            ["1 mommy chackup/syrub/spoon.png"]),
    pressed("level 10: the spoon to drink from, held", "level10-drink", 0,
            [{"picture": "1 mommy chackup/syrub/spoon.png", "z": 2}]),
]


# Each miniature's scene and the setup whose first dump shows that screen;
# the layers the level brings on later are placed where it puts them.
ICON_SCENES = {"bath": "level1", "feeding": "level2-rest",
               "birthday": "level3", "snowman": "level4", "school": "level5",
               "kitchen": "level6a", "room": "level7", "office": "level8",
               "wedding": "level9", "checkup": "level10"}
# Layers the game shows only while a finger moves them: drawn in the
# miniature where the child holds them.
ICON_HELD = {("checkup", "checkup scene/tools/stethoscope.png")}
ICON_SLACK = 8   # points: the bath water bobs by about 6


def icon_layers():
    """(scene, layer params) of every layer line of the icons' manifest."""
    out = []
    with open(os.path.join(TOOLS, "manifest", "level-icons.txt"),
              encoding="utf-8") as f:
        for line in f:
            e = assetgen.parse_line(line)
            if e is not None and e.kind == "layer":
                out.append((e.path, e.params))
    return out


STEP = 3   # points between samples


def layout_area(name):
    with open(LAYOUT, encoding="utf-8") as f:
        area = json.load(f)["BabySpaScene"][name]
    (x, y), (w, h) = area["at"], area["size"]
    return [x - w / 2, y - h / 2, w, h]


def share(points, features):
    """The part of `points` on a drawn pixel of one of the features (or,
    for a feature marked "inside", within its outline)."""
    points = list(points)
    if not points:
        return 0.0

    def on(f, x, y):
        placed, inside = f
        return placed.inside(x, y, DRAWN) if inside else \
            placed.alpha_at(x, y) >= DRAWN
    hits = sum(1 for x, y in points if any(on(f, x, y) for f in features))
    return hits / len(points)


def target_shares(screen, target):
    """[(label, points)] of the target: one entry, or one per picture and
    per node for the targets that have several."""
    kind = target[0]
    if kind == "area":
        return [(target[1], composed.box_points(layout_area(target[1]), STEP))]
    if kind == "face":
        with open(LAYOUT, encoding="utf-8") as f:
            box = json.load(f)[target[1]]["faceArea"]
        return [(target[1] + " faceArea", composed.box_points(box, STEP))]
    nodes = [n for n in screen.nodes if composed.matches(n, target[1])]
    if not nodes:
        raise LookupError("no node %s in the dump" % (target[1],))
    if kind == "box":
        return [(n["picture"], composed.box_points(n["box"], STEP))
                for n in nodes[:1]]
    if kind == "point":
        return [("%s #%d" % (n["picture"], i + 1),
                 [(n["box"][0] + n["box"][2] / 2, n["box"][1] + n["box"][3] / 2)])
                for i, n in enumerate(nodes)]
    band = target[3] if len(target) > 3 else None
    out = []
    for picture in dict.fromkeys([nodes[0]["picture"]] + target[2]):
        placed = screen.placed(nodes[0], picture)
        pts = [p for p in placed.points(STEP) if placed.alpha_at(*p) >= DRAWN]
        if band and pts:
            low, high = min(y for _, y in pts), max(y for _, y in pts)
            pts = [(x, y) for x, y in pts if y <= low + band * (high - low)]
        out.append((picture, pts))
    return out


class Targets(unittest.TestCase):
    screens = {}

    @classmethod
    def setUpClass(cls):
        for name, (scene, script) in SETUPS.items():
            cls.screens[name] = composed.play(
                RUNNER, PACK, scene, script,
                settings=("UserConsent=true", "level=10"))

    def test_every_target_lies_on_what_it_stands_for(self):
        for what, setup, dump, target, features, need in ROWS:
            screen = self.screens[setup][dump]
            placed = [(screen.placed(n), f.get("inside", False))
                      for f in features for n in screen.nodes
                      if composed.matches(n, {k: v for k, v in f.items()
                                              if k != "inside"})]
            with self.subTest(target=what):
                self.assertTrue(placed, "no feature picture in the dump")
                for label, pts in target_shares(screen, target):
                    got = share(pts, placed)
                    if REPORT:
                        print("%-60s %-45s %5.1f %% (needs %d %%)"
                              % (what[:60], label[-45:], 100 * got,
                                 100 * need))
                    self.assertGreaterEqual(
                        got, need, "%s: %.0f %% drawn, needs %.0f %%"
                        % (label, 100 * got, 100 * need))


    def test_every_pressed_picture_is_big_enough_for_a_finger(self):
        with open(LAYOUT, encoding="utf-8") as f:
            css_per_point = PHONE_CSS_WIDTH / json.load(f)["design"][0]
        for what, setup, dumps, pictures, need in PRESSED:
            screens = [self.screens[setup][d] for d in (
                dumps if isinstance(dumps, range) else [dumps])]
            for subset in pictures:
                picture = subset["picture"]
                nodes = [(screen, n) for screen in screens
                         for n in screen.nodes
                         if composed.matches(n, subset) and n["visible"]]
                with self.subTest(target=what, picture=picture):
                    self.assertTrue(nodes, "not on the screen")
                    for screen, n in nodes:
                        placed = screen.placed(n)
                        side = min(placed.w * abs(placed.scale[0]),
                                   placed.h * abs(placed.scale[1]))
                        css = side * css_per_point
                        if REPORT:
                            print("%-50s %-45s %5.1f points = %4.1f CSS px "
                                  "(needs %d)" % (what[:50], picture[-45:],
                                                  side, css, need))
                        self.assertGreaterEqual(
                            round(css, 1), need,
                            "%s: %.0f points a side, %.1f CSS pixels"
                            % (picture, side, css))


    def test_icon_miniatures_put_each_picture_where_its_level_shows_it(self):
        layers = icon_layers()
        self.assertEqual({scene for scene, _ in layers}, set(ICON_SCENES))
        for scene, layer in layers:
            if (scene, layer["path"]) in ICON_HELD:
                continue
            screen = self.screens[ICON_SCENES[scene]][0]
            with self.subTest(scene=scene, picture=layer["path"]):
                places = []
                for n in screen.nodes:
                    if n["picture"] != layer["path"]:
                        continue
                    placed = screen.placed(n)
                    places.append((max(abs(placed.center[0] - layer["at"][0]),
                                       abs(placed.center[1] - layer["at"][1])),
                                   [round(v, 2) for v in placed.scale]))
                self.assertTrue(places, "no node shows it on the level's "
                                        "screen")
                near = [p for p in places if p[0] <= ICON_SLACK]
                self.assertTrue(near, "the level shows it %.0f points away "
                                "(%s)" % (min(places)[0], places[:4]))
                self.assertIn(layer["scale"], [p[1] for p in near],
                              "the level shows it at another scale")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
