#!/usr/bin/python3
"""pebbletown as a program: command line, exit status, trace file, screenshots, determinism, window.

Usage: cli_test.py PEBBLETOWN ASSET_DIR [unittest args]
"""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

RUNNER = ASSETS = None

DEMO_SCRIPT = """\
wait 0.3
tap "demo/button.png"
drag "demo/ball.png" 700 900 8 0.3
tap 200 200
wait 0.5
dump
"""


def png_pixels(path):
    """(width, height, raw scanlines) of an 8-bit RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat = 8, b""
    w = h = None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            w, h = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    return w, h, zlib.decompress(idat)


class RunnerCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="runner-cli-")
        self.data = os.path.join(self.dir, "data")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def run_runner(self, *args, headless=True, timeout=120, wrapper=(), env=None):
        cmd = list(wrapper) + [RUNNER] + (["--headless"] if headless else [])
        cmd += ["--assets", ASSETS, "--data-dir", self.data] + list(args)
        return subprocess.run(cmd, cwd=self.dir, capture_output=True, text=True, timeout=timeout,
                              env=dict(os.environ, **(env or {})))

    def trace_lines(self, path):
        with open(path) as f:
            lines = [json.loads(line) for line in f]  # every line must be JSON
        self.assertTrue(lines, "empty trace")
        self.assertEqual(lines[-1]["ev"], "end")
        return lines


class CommandLine(RunnerCase):
    def test_help_and_version(self):
        for flag, text in (("--help", "--monkey-seed"), ("--version", "pebbletown")):
            r = subprocess.run([RUNNER, flag], capture_output=True, text=True, timeout=30)
            self.assertEqual(r.returncode, 0, flag)
            self.assertIn(text, r.stdout, flag)

    def test_bad_command_lines_exit_2(self):
        cases = [["--bogus"], ["--frame-size", "wide"], ["--script"], ["--seed", "x"],
                 ["--set-setting", "level=high"], ["--set-setting", "bad key=1"], ["--start-scene", "NoSuchScene"],
                 ["--script", os.path.join(tempfile.gettempdir(), "no-such-script.txt")],
                 ["--demo", "--script", "-"]]
        for args in cases:
            r = self.run_runner(*args)
            self.assertEqual(r.returncode, 2, "%s: %s" % (args, r.stderr))
            self.assertTrue(r.stderr.strip(), args)

    def test_script_error_names_the_line_on_stderr(self):
        script = self.write("bad.txt", "wait 1\n\nframes two\n")
        r = self.run_runner("--script", script)
        self.assertEqual(r.returncode, 2)
        self.assertIn("bad.txt: line 3:", r.stderr)

    def test_headless_without_script_ends_at_once(self):
        trace = os.path.join(self.dir, "t.jsonl")
        r = self.run_runner("--trace", trace)
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = self.trace_lines(trace)
        self.assertEqual([l for l in lines if l["ev"] == "scene"], [{"t": 0, "ev": "scene", "class": "GDPRScene"}])
        self.assertEqual(lines[-1], {"t": 0, "ev": "end", "status": 0})

    def test_unwritable_trace_exits_1(self):
        r = self.run_runner("--trace", os.path.join(self.dir, "missing-dir", "t.jsonl"))
        self.assertEqual(r.returncode, 1)

    def test_trace_to_a_closed_stdout_fails_and_writes_nothing_into_the_data_dir(self):
        cmd = [RUNNER, "--headless", "--assets", ASSETS, "--data-dir", self.data, "--trace", "-"]
        r = subprocess.run(cmd, cwd=self.dir, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                           timeout=60, preexec_fn=lambda: os.close(1))
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("standard output is closed", r.stderr)
        # Closed stdout and stderr with a trace file: nothing printed may land in the game's files.
        trace = os.path.join(self.dir, "t.jsonl")
        cmd[-1] = trace
        r = subprocess.run(cmd + ["--set-setting", "level=3"], cwd=self.dir, timeout=60,
                           preexec_fn=lambda: (os.close(1), os.close(2)))
        self.assertEqual(r.returncode, 0)
        self.assertEqual(os.path.getsize(os.path.join(self.data, "pebbletown.lock")), 0)
        self.assertEqual(self.trace_lines(trace)[-1], {"t": 0, "ev": "end", "status": 0})

    def test_a_huge_bad_target_is_not_echoed_whole(self):
        target = "x" * (10 << 20)
        script = self.write("huge.txt", 'tap "%s"\n' % target)
        trace = os.path.join(self.dir, "t.jsonl")
        r = self.run_runner("--script", script, "--trace", trace)
        self.assertEqual(r.returncode, 2, r.stderr[:500])
        self.assertIn("bytes)", r.stderr)
        self.assertLess(len(r.stderr), 4096)
        self.assertLess(os.path.getsize(trace), 8192)

    def test_script_from_stdin(self):
        cmd = [RUNNER, "--headless", "--assets", ASSETS, "--data-dir", self.data, "--script", "-",
               "--trace", "-", "--start-scene", "DemoScene"]
        r = subprocess.run(cmd, input="wait 0.5\nback\n", capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = [json.loads(l) for l in r.stdout.splitlines()]
        # The back key ends the demo: no frame runs after the game asked to end.
        self.assertEqual(lines[-1], {"t": 0.5, "ev": "end", "status": 0})


class Pictures(RunnerCase):
    def test_screenshot_has_the_frame_size(self):
        for size in ("960x1280", "480x640", "301x199"):
            script = self.write("s.txt", "wait 0.2\nscreenshot shot-%s.png\n" % size)
            r = self.run_runner("--start-scene", "DemoScene", "--frame-size", size, "--script", script)
            self.assertEqual(r.returncode, 0, r.stderr)
            w, h, raw = png_pixels(os.path.join(self.dir, "shot-%s.png" % size))
            self.assertEqual("%dx%d" % (w, h), size)
            self.assertEqual(len(raw), h * (1 + 4 * w))

    def test_lost_context_draws_the_same_frame(self):
        # No frame runs between the two pictures, so they must be identical if every texture came back.
        script = self.write("s.txt", "wait 0.4\nscreenshot before.png\nlose-context\nscreenshot after.png\n")
        r = self.run_runner("--start-scene", "DemoScene", "--script", script)
        self.assertEqual(r.returncode, 0, r.stderr)
        before = png_pixels(os.path.join(self.dir, "before.png"))
        after = png_pixels(os.path.join(self.dir, "after.png"))
        self.assertEqual(before[:2], (960, 1280))
        self.assertEqual(before[2], after[2])
        # And the frame shows something: far more than one colour.
        self.assertGreater(len(set(before[2][i:i + 4] for i in range(1, len(before[2]), 4 * 97))), 20)


class Determinism(RunnerCase):
    def test_same_script_and_seeds_give_identical_traces(self):
        script = self.write("demo.txt", DEMO_SCRIPT)
        traces = []
        for run in range(2):
            shutil.rmtree(self.data, ignore_errors=True)
            trace = os.path.join(self.dir, "trace%d.jsonl" % run)
            r = self.run_runner("--start-scene", "DemoScene", "--script", script, "--trace", trace,
                                "--seed", "3", "--monkey", "400", "--monkey-seed", "11")
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(trace, "rb") as f:
                traces.append(f.read())
        self.assertGreater(traces[0].count(b"\n"), 20)
        self.assertEqual(traces[0], traces[1])

    def test_another_monkey_seed_plays_differently(self):
        traces = []
        for seed in ("1", "2"):
            shutil.rmtree(self.data, ignore_errors=True)
            trace = os.path.join(self.dir, "trace%s.jsonl" % seed)
            r = self.run_runner("--start-scene", "DemoScene", "--trace", trace, "--monkey", "300",
                                "--monkey-seed", seed)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(trace, "rb") as f:
                traces.append(f.read())
        self.assertNotEqual(traces[0], traces[1])


@unittest.skipUnless(shutil.which("xvfb-run"), "xvfb-run is not installed")
class Window(RunnerCase):
    def test_window_plays_a_script(self):
        script = self.write("s.txt", "wait 0.3\ntap \"demo/button.png\"\nscreenshot win.png\nwait 0.2\n")
        trace = os.path.join(self.dir, "t.jsonl")
        env_wrapper = ["xvfb-run", "-a", "-s", "-screen 0 800x800x24"]
        # No sound card is needed. Leak checks stay with the headless tests: the X11 and GL libraries SDL
        # loads and unloads for a window keep blocks that no suppression can name once they are gone.
        env = {"SDL_AUDIODRIVER": "dummy", "ASAN_OPTIONS": "detect_leaks=0"}
        r = self.run_runner("--start-scene", "DemoScene", "--script", script, "--trace", trace,
                            headless=False, wrapper=env_wrapper, env=env)
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = self.trace_lines(trace)
        self.assertIn({"ev": "log", "text": "demo: hello 1"}, [{k: l[k] for k in ("ev", "text") if k in l} for l in lines])
        w, h, _ = png_pixels(os.path.join(self.dir, "win.png"))
        self.assertEqual((w, h), (480, 640))


if __name__ == "__main__":
    RUNNER, ASSETS = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
