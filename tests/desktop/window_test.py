#!/usr/bin/python3
"""pebbletown's window: the same touches land on the same nodes whatever the window's shape, the window
opens where the last run's was (size, place, fullscreen), F11 fills the screen without a window manager,
and without a display the program says so and stops at once.

Usage: window_test.py PEBBLETOWN ASSET_DIR [unittest args]
       window_test.py --f11 OUT_DIR RUNNER ARGS...   (inside an X server: plays ARGS, presses F11 once
                                                     OUT_DIR/ready.png is written, grabs the screen)
"""

import ctypes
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
        # (window, its picture area): bars left and right; and a small upright window.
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



# A screen of its own for each run, without a window manager.
SCREEN = (1280, 1024)
XVFB = ["xvfb-run", "-a", "-s", "-screen 0 %dx%dx24" % SCREEN]


def read_settings(path):
    with open(path) as f:
        lines = f.read().splitlines()
    return dict(line.split("=", 1) for line in lines[1:-1])


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


@unittest.skipUnless(shutil.which("xvfb-run"), "xvfb-run is not installed")
class RememberedPlace(Run):
    """Each run's window opens where the last one's was; the settings keep its place."""

    def play(self, data, script, *args):
        path = os.path.join(self.dir, "s.txt")
        with open(path, "w") as f:
            f.write(script)
        trace = os.path.join(self.dir, "t.jsonl")
        r = self.run_runner(["--data-dir", data, "--set-setting", "UserConsent=true", "--script", path,
                             "--trace", trace] + list(args),
                            env={"SDL_AUDIODRIVER": "dummy", "ASAN_OPTIONS": "detect_leaks=0"}, wrapper=XVFB)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(trace) as f:
            events = [json.loads(line) for line in f]
        # The window's keys are the window's: no trace line names them.
        self.assertEqual([e for e in events if e["ev"] == "setting" and e["key"].startswith("window")], [])
        return read_settings(os.path.join(data, "settings.txt"))

    def shot(self, data, *args):
        out = os.path.join(self.dir, "shot.png")
        if os.path.exists(out):
            os.remove(out)
        stored = self.play(data, "wait 0.3\nscreenshot %s\n" % out, *args)
        # A window's screenshot is all of its drawable area.
        return png_size(out), stored

    def test_size_place_and_fullscreen_come_back(self):
        data = os.path.join(self.dir, "data")
        # The player made the window 500 x 700 (here: the command line did).
        first = self.play(data, "wait 0.3\n", "--frame-size", "500x700")
        self.assertEqual((first["windowWidth"], first["windowHeight"], first["windowFullscreen"]),
                         ("500", "700", "false"))
        size, second = self.shot(data)
        self.assertEqual(size, (500, 700))
        self.assertEqual(second, first, "the same place again")
        # Fullscreen comes back too, and leaving it returns to the window's own size.
        self.play(data, "wait 0.3\n", "--fullscreen")
        size, stored = self.shot(data)
        self.assertEqual(size, SCREEN)
        self.assertEqual((stored["windowWidth"], stored["windowHeight"], stored["windowFullscreen"]),
                         ("500", "700", "true"))

    def test_a_place_off_the_screen_or_too_large_is_brought_back(self):
        cases = [
            # (stored place, the window's size, its place on the screen)
            ("off every display", (5000, 4000, 400, 600), (400, 600), ((SCREEN[0] - 400) // 2, (SCREEN[1] - 600) // 2)),
            ("larger than the display", (0, 0, 3000, 4000), SCREEN, (0, 0)),
            ("a place that fits", (50, 60, 300, 400), (300, 400), (50, 60)),
        ]
        for what, (x, y, w, h), size, at in cases:
            with self.subTest(what):
                data = os.path.join(self.dir, "data-" + what.replace(" ", "-"))
                got, stored = self.shot(data, "--set-setting", "windowX=%d" % x, "--set-setting", "windowY=%d" % y,
                                        "--set-setting", "windowWidth=%d" % w, "--set-setting", "windowHeight=%d" % h)
                self.assertEqual(got, size)
                self.assertEqual((int(stored["windowX"]), int(stored["windowY"])), at)


def x_display():
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    display = xlib.XOpenDisplay(None)
    assert display, "no X display"
    return xlib, display


def press_key(name):
    """One press and release of the named key, as the X server's test extension gives it."""
    xlib, display = x_display()
    xtst = ctypes.CDLL("libXtst.so.6")
    xlib.XStringToKeysym.restype = ctypes.c_ulong
    xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
    xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    code = xlib.XKeysymToKeycode(display, xlib.XStringToKeysym(name.encode()))
    xtst.XTestFakeKeyEvent(display, code, 1, 0)
    xtst.XTestFakeKeyEvent(display, code, 0, 0)
    xlib.XFlush(display)


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def grab_screen(path):
    """What the screen shows (the root window, 24-bit), as a PNG."""
    xlib, display = x_display()
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XGetImage.restype = ctypes.POINTER(XImage)
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                               ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    z_pixmap = 2
    img = xlib.XGetImage(display, xlib.XDefaultRootWindow(display), 0, 0, SCREEN[0], SCREEN[1], 0xFFFFFFFF,
                         z_pixmap).contents
    data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
    Image.frombuffer("RGBX", SCREEN, data, "raw", "BGRX", img.bytes_per_line, 1).convert("RGB").save(path)


def f11_helper(out, runner_args):
    """Inside the X server: the game plays, F11 once its first screenshot is written, then the screen."""
    game = subprocess.Popen(runner_args, stdin=subprocess.DEVNULL)
    ready = os.path.join(out, "ready.png")
    deadline = time.monotonic() + 60
    while not os.path.exists(ready) and game.poll() is None and time.monotonic() < deadline:
        time.sleep(0.05)
    press_key("F11")
    # The game's own picture of the moment (a screenshot is drawn and shown) against what the screen shows
    # right after it; the script waits a second after that screenshot.
    after = os.path.join(out, "after.png")
    while not os.path.exists(after) and game.poll() is None and time.monotonic() < deadline:
        time.sleep(0.05)
    grab_screen(os.path.join(out, "screen.png"))
    return game.wait(timeout=60)


@unittest.skipUnless(shutil.which("xvfb-run"), "xvfb-run is not installed")
@unittest.skipUnless(Image, "PIL is not installed")
class FullscreenWithoutWindowManager(Run):
    def test_f11_fills_the_screen_at_once(self):
        out = os.path.join(self.dir, "f11")
        os.makedirs(out)
        script = os.path.join(out, "s.txt")
        with open(script, "w") as f:
            f.write("wait 0.3\nscreenshot %s/ready.png\nwait 1.5\nscreenshot %s/after.png\nwait 1\n" % (out, out))
        data = os.path.join(out, "data")
        r = subprocess.run(XVFB + [sys.executable, os.path.abspath(__file__), "--f11", out, RUNNER, "--assets", ASSETS,
                                   "--data-dir", data, "--set-setting", "UserConsent=true", "--script", script],
                           capture_output=True, text=True, timeout=180, stdin=subprocess.DEVNULL,
                           env=dict(os.environ, SDL_AUDIODRIVER="dummy", ASAN_OPTIONS="detect_leaks=0"))
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        after = Image.open(os.path.join(out, "after.png")).convert("RGB")
        self.assertEqual(after.size, SCREEN, "the game draws on the whole screen")
        # And the screen shows it: the whole picture in its 3:4 area, black bars beside it.
        screen = Image.open(os.path.join(out, "screen.png")).convert("RGB")
        w = SCREEN[1] * 3 // 4
        x = (SCREEN[0] - w) // 2
        area = (x + 2, 0, x + w - 2, SCREEN[1])
        diff = ImageStat.Stat(ImageChops.difference(screen.crop(area), after.crop(area))).mean
        self.assertLess(max(diff), 8.0, "the screen shows the game's picture: mean difference %s" % diff)
        black = ImageStat.Stat(screen.crop(area).convert("L").point(lambda v: 255 if v < 8 else 0)).mean[0] / 255
        self.assertLess(black, 0.05, "no black part in the picture")
        stored = read_settings(os.path.join(data, "settings.txt"))
        self.assertEqual(stored["windowFullscreen"], "true")
        self.assertEqual((stored["windowWidth"], stored["windowHeight"]), tuple(map(str, png_size(
            os.path.join(out, "ready.png")))), "the window's own size is kept for leaving fullscreen")


@unittest.skipUnless(shutil.which("xvfb-run") and shutil.which("xprop") and shutil.which("xwininfo"),
                     "xvfb-run, xprop or xwininfo is not installed")
class StorageNotice(Run):
    # Looks for the game's window until its title carries the note, prints the title, ends the game.
    PROBE = r"""
"$@" & game=$!
for i in $(seq 150); do
  id=$(xwininfo -root -tree | awk '/"Pebble Town/ {print $1; exit}')
  title=$([ -n "$id" ] && xprop -id "$id" _NET_WM_NAME)
  case "$title" in *"not being kept"*) echo "$title"; break;; esac
  sleep 0.2
done
kill "$game"; wait "$game"
"""

    def test_a_game_that_cannot_lock_its_folder_says_so_in_its_title(self):
        data = os.path.join(self.dir, "data")
        os.makedirs(os.path.join(data, "pebbletown.lock", "inside"))  # a directory where the lock goes
        script = os.path.join(self.dir, "s.txt")
        with open(script, "w") as f:
            f.write("wait 60\n")
        r = subprocess.run(XVFB + ["bash", "-c", self.PROBE, "probe", RUNNER, "--assets", ASSETS, "--data-dir", data,
                                   "--script", script],
                           capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL,
                           env=dict(os.environ, SDL_AUDIODRIVER="dummy", ASAN_OPTIONS="detect_leaks=0"))
        self.assertIn("Pebble Town - progress is not being kept (cannot lock", r.stdout, r.stderr[-2000:])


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
    if sys.argv[1] == "--f11":
        sys.exit(f11_helper(sys.argv[2], sys.argv[3:]))
    RUNNER, ASSETS = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
