#!/usr/bin/python3
"""What pebbletown's console shows at each --log-level, while the trace keeps every line.

Usage: console_test.py PEBBLETOWN ASSET_DIR [unittest args]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

RUNNER = ASSETS = None

# A drag on the main menu (the menu logs each move and the release), then the level selection, which
# logs the progress; a picture of the menu is missing.
SCRIPT = 'wait 0.3\ndrag 300 300 600 600 4 0.1\ntap "main screen/play.png"\nwait 0.5\n'
MISSING = "main screen/rate-us.png"
TOUCH = "TouchesMoved....."
WARNING = "cannot load picture '%s', showing a placeholder" % MISSING
INFO = "Current Level Value is : 1"  # an ordinary line


class Console(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="pebble-console-")
        cls.pack = os.path.join(cls.dir, "pack")
        shutil.copytree(ASSETS, cls.pack)
        os.remove(os.path.join(cls.pack, MISSING))
        cls.script = os.path.join(cls.dir, "s.txt")
        with open(cls.script, "w") as f:
            f.write(SCRIPT)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def run_at(self, *level):
        trace = os.path.join(self.dir, "t.jsonl")
        r = subprocess.run([RUNNER, "--headless", "--assets", self.pack, "--data-dir", os.path.join(self.dir, "d"),
                            "--set-setting", "UserConsent=true", "--script", self.script, "--trace", trace]
                           + list(level), capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(trace) as f:
            return r.stderr.splitlines(), f.read()

    def test_each_level_shows_its_lines_and_the_trace_has_all(self):
        cases = [
            ((), {INFO, WARNING}, {TOUCH}),                       # default: info
            (("--log-level", "debug"), {INFO, WARNING, TOUCH}, set()),
            (("--log-level", "info"), {INFO, WARNING}, {TOUCH}),
            (("--log-level", "warn"), {WARNING}, {INFO, TOUCH}),
            (("--log-level", "error"), set(), {INFO, WARNING, TOUCH}),
        ]
        for level, shown, hidden in cases:
            with self.subTest(level=level):
                console, trace = self.run_at(*level)
                for line in shown:
                    self.assertIn(line, console)
                for line in hidden:
                    self.assertNotIn(line, console)
                for line in (INFO, WARNING, TOUCH):
                    self.assertIn('"text":"%s"' % line, trace)


if __name__ == "__main__":
    RUNNER, ASSETS = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
