#!/usr/bin/python3
"""The game as a family installs it: `cmake --install` into a fresh prefix, the installed program run
from another folder with no --assets, and the Debian package of the same.

Usage: install_test.py CMAKE CPACK BUILD_DIR [unittest args]
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CMAKE = CPACK = BUILD = None

# A picture the main menu shows; the installed pack goes without it, so only a program that reads the
# installed pack (not the build's) reports it missing.
PROBE = "main screen/play.png"


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="pebble-install-")
        cls.prefix = os.path.join(cls.dir, "prefix")
        r = subprocess.run([CMAKE, "--install", BUILD, "--prefix", cls.prefix], capture_output=True, text=True)
        assert r.returncode == 0, r.stdout + r.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_program_pack_entry_and_icons_are_in_place(self):
        p = self.prefix
        self.assertTrue(os.access(os.path.join(p, "bin", "pebbletown"), os.X_OK))
        self.assertTrue(os.path.isfile(os.path.join(p, "share", "pebbletown", "assets", PROBE)))
        self.assertEqual([n for n in os.listdir(os.path.join(p, "share", "pebbletown", "assets"))
                          if n.startswith(".")], [], "the generator's own state is not shipped")
        with open(os.path.join(p, "share", "applications", "pebbletown.desktop")) as f:
            entry = f.read()
        for line in ("Exec=pebbletown", "Icon=pebbletown", "Name=Pebble Town", "Type=Application"):
            self.assertIn(line + "\n", entry)
        for size in (16, 32, 48, 64, 128, 256):
            icon = os.path.join(p, "share", "icons", "hicolor", "%dx%d" % (size, size), "apps", "pebbletown.png")
            with open(icon, "rb") as f:
                head = f.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n", icon)
            self.assertEqual(int.from_bytes(head[16:20], "big"), size, icon)

    def test_installed_program_finds_its_own_pack(self):
        # A copy of the whole installation keeps its pictures too.
        copy = os.path.join(self.dir, "copied")
        shutil.copytree(self.prefix, copy, symlinks=True)
        os.remove(os.path.join(copy, "share", "pebbletown", "assets", PROBE))
        elsewhere = os.path.join(self.dir, "elsewhere")
        os.makedirs(elsewhere)
        with open(os.path.join(elsewhere, "s.txt"), "w") as f:
            f.write("wait 0.5\n")
        r = subprocess.run([os.path.join(copy, "bin", "pebbletown"), "--headless", "--data-dir", "data",
                            "--set-setting", "UserConsent=true", "--script", "s.txt", "--trace", "t.jsonl"],
                           cwd=elsewhere, capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(elsewhere, "t.jsonl")) as f:
            logs = [e["text"] for e in map(json.loads, f) if e["ev"] == "log"]
        missing = [t for t in logs if t.startswith("cannot load")]
        self.assertEqual(missing, ["cannot load picture '%s', showing a placeholder" % PROBE])


    def test_installed_demo_plays_the_installed_script(self):
        # The demo's whole-game script is installed with the program; a copied installation plays its
        # own copy (here cut down to a short wait), not the source tree's.
        copy = os.path.join(self.dir, "demo-copy")
        shutil.copytree(self.prefix, copy, symlinks=True)
        script = os.path.join(copy, "share", "pebbletown", "demo.txt")
        with open(script) as f:
            self.assertIn("BabySpaScene", f.read(), "the whole-game script is installed")
        with open(script, "w") as f:
            f.write("wait 0.5\n")
        r = subprocess.run([os.path.join(copy, "bin", "pebbletown"), "--headless", "--demo", "--trace", "-"],
                           cwd=self.dir, capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        events = [json.loads(line) for line in r.stdout.splitlines() if line.startswith("{")]
        scenes = [e["class"] for e in events if e["ev"] == "scene"]
        self.assertEqual(len(scenes), 1, scenes)
        self.assertEqual(events[-1]["ev"], "end")


class DebianPackage(unittest.TestCase):
    def test_package_holds_the_same_and_names_its_libraries(self):
        out = tempfile.mkdtemp(prefix="pebble-deb-")
        try:
            r = subprocess.run([CPACK, "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                                "-B", out], capture_output=True, text=True, timeout=600)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            debs = [n for n in os.listdir(out) if n.endswith(".deb")]
            self.assertEqual(len(debs), 1, os.listdir(out))
            deb = os.path.join(out, debs[0])
            files = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True, check=True).stdout
            for path in ("./usr/bin/pebbletown", "./usr/share/pebbletown/assets/" + PROBE,
                         "./usr/share/applications/pebbletown.desktop", "./usr/share/pebbletown/demo.txt",
                         "./usr/share/icons/hicolor/64x64/apps/pebbletown.png"):
                self.assertIn(path, files)
            depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], capture_output=True, text=True,
                                     check=True).stdout
            for lib in ("libsdl2-2.0-0", "libsdl2-image-2.0-0", "libsdl2-mixer-2.0-0", "libdeflate0"):
                self.assertIn(lib, depends)
        finally:
            shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    CMAKE, CPACK, BUILD = sys.argv[1], sys.argv[2], sys.argv[3]
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)
