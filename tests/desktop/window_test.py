#!/usr/bin/python3
"""pebbletown's window: the same touches land on the same nodes whatever the window's shape, and without
a display the program says so and stops at once.

Usage: window_test.py PEBBLETOWN ASSET_DIR [unittest args]
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import levels_table  # noqa: E402

try:
    from PIL import Image, ImageChops, ImageStat
except ImportError:
    Image = None

RUNNER = ASSETS = None

# Picture targets and bare points near the picture's corners, through a level and back.
SCRIPT = """\
wait 0.3
tap "selection/3.png"
expect-scene BabyBirthdayScene
wait 1.2
tap "4 baby birthday scene/tools/1.png"
wait 0.3
tap "4 baby birthday scene/tools/2.png"
wait 0.3
drag 30 30 930 1250 6 0.2
tap 8 1272
dump
tap "others/home.png"
wait 0.3
expect-scene SelectionScene
"""


class Run(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pebble-window-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_runner(self, args, env=None, wrapper=(), timeout=120):
        full_env = dict(os.environ)
        full_env.update(env or {})
        return subprocess.run(list(wrapper) + [RUNNER, "--assets", ASSETS] + args, capture_output=True,
                              text=True, env=full_env, timeout=timeout, stdin=subprocess.DEVNULL)

    def trace_of(self, name, *window_args):
        script = os.path.join(self.dir, "s.txt")
        with open(script, "w") as f:
            f.write(SCRIPT)
        trace = os.path.join(self.dir, name + ".jsonl")
        data = os.path.join(self.dir, name + "-data")
        r = self.run_runner(
            ["--data-dir", data, "--start-scene", "SelectionScene", "--set-setting", "level=%d" % levels_table.count(),
             "--set-setting", "UserConsent=true", "--script", script, "--trace", trace] + list(window_args),
            env={"SDL_AUDIODRIVER": "dummy", "ASAN_OPTIONS": "detect_leaks=0"},
            wrapper=["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"])
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(trace) as f:
            return [json.loads(line) for line in f]


@unittest.skipUnless(shutil.which("xvfb-run"), "xvfb-run is not installed")
class Window(Run):
    def test_same_script_same_nodes_in_any_window_shape(self):
        upright = self.trace_of("upright", "--frame-size", "480x640")
        wide = self.trace_of("wide", "--frame-size", "960x540")
        stretched = self.trace_of("stretched", "--frame-size", "960x540", "--stretch")
        scenes = [e["class"] for e in upright if e["ev"] == "scene"]
        self.assertEqual(scenes, ["SelectionScene", "BabyBirthdayScene", "SelectionScene"])
        self.assertTrue(any(e["ev"] == "node" for e in upright))
        # Every event, the dump's node boxes included, is the same.
        self.assertEqual(wide, upright)
        self.assertEqual(stretched, upright)


# A picture, the graphics context lost and made again, the same moment's picture again.
SHOTS = """\
wait 0.5
screenshot {0}/a.png
lose-context
screenshot {0}/b.png
"""


@unittest.skipUnless(shutil.which("xvfb-run"), "xvfb-run is not installed")
@unittest.skipUnless(Image, "PIL is not installed")
class Renderers(Run):
    def shots(self, name, *args):
        out = os.path.join(self.dir, name)
        os.makedirs(out)
        script = os.path.join(out, "s.txt")
        with open(script, "w") as f:
            f.write(SHOTS.format(out))
        trace = os.path.join(out, "trace.jsonl")
        headless = "--headless" in args
        r = self.run_runner(
            ["--data-dir", os.path.join(out, "data"), "--start-scene", "SelectionScene", "--set-setting", "level=%d" % levels_table.count(),
             "--set-setting", "UserConsent=true", "--script", script, "--trace", trace] + list(args),
            env={"SDL_AUDIODRIVER": "dummy", "ASAN_OPTIONS": "detect_leaks=0"},
            wrapper=() if headless else ["xvfb-run", "-a", "-s", "-screen 0 1400x1400x24"])
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(trace) as f:
            logs = [e["text"] for e in map(json.loads, f) if e["ev"] == "log"]
        return [Image.open(os.path.join(out, n)).convert("RGB") for n in ("a.png", "b.png")], logs

    def assertSamePicture(self, got, want, what):
        self.assertEqual(got.size, want.size, what)
        diff = ImageStat.Stat(ImageChops.difference(got, want)).mean
        # Scaled once or picture by picture, the same scene differs by rounding only; a picture out of
        # place or missing differs by tens.
        self.assertLess(max(diff), 3.0, "%s: mean difference per channel %s" % (what, diff))

    def test_every_renderer_shows_the_headless_picture_in_the_picture_area(self):
        # (window, its picture area): bars left and right, drawn at the design size and copied; and a small
        # upright window drawn straight.
        for window, (x, y, w, h) in (("1280x1000", (265, 0, 750, 1000)), ("480x640", (0, 0, 480, 640))):
            want, _ = self.shots("headless-" + window, "--headless", "--frame-size", "%dx%d" % (w, h))
            for renderer in ("software", "gpu", "auto"):
                what = "%s window, --renderer %s" % (window, renderer)
                with self.subTest(what):
                    shots, logs = self.shots(renderer + "-" + window, "--frame-size", window, "--renderer", renderer)
                    used = [l for l in logs if l.startswith("window: drawing with SDL's ")]
                    self.assertEqual(len(used), 1, logs)
                    if renderer == "software":
                        self.assertIn("software renderer", used[0])
                    for shot, name, ref in zip(shots, ("", " after a lost context"), want):
                        self.assertSamePicture(shot.crop((x, y, x + w, y + h)), ref, what + name)
                        if x > 0:
                            for bar in ((0, 0, x, h), (x + w, 0, shot.size[0], h)):
                                self.assertEqual(shot.crop(bar).getextrema(), ((0, 0),) * 3, what + name + ": bars")


class NoDisplay(Run):
    def test_window_without_display_exits_1_at_once(self):
        base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        cases = [
            ("no display named", {}, "DISPLAY and WAYLAND_DISPLAY are not set"),
            ("a display nobody serves", {"DISPLAY": ":4093"}, "cannot open the display :4093"),
        ]
        for what, extra, reason in cases:
            with self.subTest(what):
                start = time.monotonic()
                r = subprocess.run([RUNNER, "--assets", ASSETS, "--data-dir", os.path.join(self.dir, "d")],
                                   capture_output=True, text=True, env=dict(base, **extra), timeout=30,
                                   stdin=subprocess.DEVNULL)
                elapsed = time.monotonic() - start
                self.assertEqual(r.returncode, 1, r.stderr)
                lines = [l for l in r.stderr.splitlines() if l.startswith("pebbletown:")]
                self.assertEqual(len(lines), 1, r.stderr)
                self.assertIn("no display to open a window on (%s)" % reason, lines[0])
                self.assertIn("--headless", lines[0])
                # Generous for a loaded machine; a program that plays invisibly runs until the timeout.
                self.assertLess(elapsed, 5.0)


if __name__ == "__main__":
    RUNNER, ASSETS = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
