#!/usr/bin/python3
"""pebbletown --check-assets against the game's pack index, and the check at start.

Usage: pack_test.py PEBBLETOWN ASSET_DIR [unittest args]
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

RUNNER = ASSETS = None


def write_png(path, w, h):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    rows = b"".join(b"\0" + b"\x80\x40\x20\xff" * w for _ in range(h))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def png_size(path):
    with open(path, "rb") as f:
        return struct.unpack(">II", f.read(24)[16:24])


class Pack(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pebble-pack-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_runner(self, *args):
        return subprocess.run([RUNNER] + list(args), capture_output=True, text=True, timeout=300,
                              stdin=subprocess.DEVNULL)

    def copy_of_pack(self):
        pack = os.path.join(self.dir, "pack")
        shutil.copytree(ASSETS, pack)
        return pack

    def test_full_pack_passes(self):
        r = self.run_runner("--check-assets", ASSETS)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertRegex(r.stdout, r"\n(\d+) paths: \1 present and readable, 0 missing, 0 unreadable, "
                                   r"0 of another size; 0 extra files\n$")

    def test_each_fault_is_reported(self):
        pack = self.copy_of_pack()
        os.remove(os.path.join(pack, "main screen", "play.png"))
        bw, bh = png_size(os.path.join(pack, "selection", "bg.png"))
        write_png(os.path.join(pack, "selection", "bg.png"), bw * 2 + 2, bh)        # just over twice as wide
        w, h = png_size(os.path.join(pack, "others", "home.png"))
        write_png(os.path.join(pack, "others", "home.png"), w * 2, h // 2)           # within the factor of two
        with open(os.path.join(pack, "others", "next.png"), "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n not a picture")
        os.makedirs(os.path.join(pack, "new art"))
        write_png(os.path.join(pack, "new art", "sun.png"), 4, 4)
        r = self.run_runner("--check-assets", pack)
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        out = r.stdout
        self.assertIn("missing (1):\n  main screen/play.png\n", out)
        self.assertIn("unreadable (1):\n  others/next.png\n", out)
        self.assertIn("more than 2x (1):\n  selection/bg.png: %d x %d, the game's is %d x %d\n"
                      % (bw * 2 + 2, bh, bw, bh), out)
        self.assertIn(":\n  new art/sun.png\n", out)
        self.assertNotIn("others/home.png", out)
        # A single missing picture still plays, on its placeholder.
        script = os.path.join(self.dir, "s.txt")
        with open(script, "w") as f:
            f.write("wait 0.5\n")
        r = self.run_runner("--headless", "--assets", pack, "--data-dir", os.path.join(self.dir, "d"),
                            "--set-setting", "UserConsent=true", "--script", script, "--trace", "-")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("cannot load picture 'main screen/play.png', showing a placeholder", r.stdout)

    def test_empty_folder_fails_the_check_and_the_start(self):
        empty = os.path.join(self.dir, "empty")
        os.makedirs(empty)
        r = self.run_runner("--check-assets", empty)
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertRegex(r.stdout, r"\n(\d+) paths: 0 present and readable, \1 missing")
        data = os.path.join(self.dir, "d")
        r = self.run_runner("--headless", "--assets", empty, "--data-dir", data)
        self.assertEqual(r.returncode, 1, r.stderr)
        last = r.stderr.strip().splitlines()[-1]
        self.assertTrue(last.startswith("pebbletown: the pack in %s lacks " % empty), last)
        self.assertIn("--allow-missing-assets", last)
        self.assertIn("  main screen/play.png\n", r.stderr)
        r = self.run_runner("--headless", "--assets", empty, "--data-dir", data, "--allow-missing-assets")
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_a_folder_that_is_not_there(self):
        r = self.run_runner("--check-assets", os.path.join(self.dir, "nowhere"))
        self.assertEqual(r.returncode, 1)
        self.assertIn("is not a folder", r.stdout)


if __name__ == "__main__":
    RUNNER, ASSETS = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
