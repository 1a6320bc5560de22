#!/usr/bin/python3
"""The game as a family installs it: `cmake --install` into a fresh prefix, the installed program run
from another folder with no --assets, and the Debian package of the same as a distribution would take
it (lintian, the AppStream metainfo, the manual page and the desktop entry validated by their tools
where they are installed; ./test.sh installs them).

Usage: install_test.py CMAKE CPACK BUILD_DIR [unittest args]
"""

import gzip
import html
import json
import os
import re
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

    def test_the_games_own_pages_are_installed(self):
        # The links behind the parental gate open these: the privacy page and the about page with the
        # pack's credits.
        pages = os.path.join(self.prefix, "share", "pebbletown", "pages")
        self.assertEqual(sorted(os.listdir(pages)), ["about.html", "pages.css", "privacy.html"])
        with open(os.path.join(pages, "privacy.html"), encoding="utf-8") as f:
            self.assertIn("sends nothing", f.read())
        with open(os.path.join(pages, "about.html"), encoding="utf-8") as f:
            about = f.read()
        self.assertIn("CC-BY", about)
        self.assertNotIn("@CREDITS@", about)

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
        # The levels' play scripts the demo puts together are installed with the program; a copied
        # installation plays its own copies (here cut down to a short wait), not the source tree's.
        copy = os.path.join(self.dir, "demo-copy")
        shutil.copytree(self.prefix, copy, symlinks=True)
        play = os.path.join(copy, "share", "pebbletown", "play")
        with open(os.path.join(play, "level1.txt")) as f:
            self.assertIn("BabySpaScene", f.read(), "the levels' play scripts are installed")
        for name in os.listdir(play):
            with open(os.path.join(play, name), "w") as f:
                f.write("wait 0.5\n" if name == "start.txt" else "")
        r = subprocess.run([os.path.join(copy, "bin", "pebbletown"), "--headless", "--demo", "--trace", "-"],
                           cwd=self.dir, capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        events = [json.loads(line) for line in r.stdout.splitlines() if line.startswith("{")]
        scenes = [e["class"] for e in events if e["ev"] == "scene"]
        self.assertEqual(len(scenes), 1, scenes)
        self.assertEqual(events[-1]["ev"], "end")


def tool(name):
    """The path of a checking tool, or None when it is not installed."""
    return shutil.which(name)


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.mkdtemp(prefix="pebble-deb-")
        r = subprocess.run([CPACK, "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                            "-B", cls.out], capture_output=True, text=True, timeout=600)
        assert r.returncode == 0, r.stdout + r.stderr
        debs = [n for n in os.listdir(cls.out) if n.endswith(".deb")]
        assert len(debs) == 1, os.listdir(cls.out)
        cls.deb = os.path.join(cls.out, debs[0])
        cls.root = os.path.join(cls.out, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out, ignore_errors=True)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], capture_output=True, text=True,
                              check=True).stdout.strip()

    def test_package_holds_the_same_and_names_its_libraries(self):
        files = subprocess.run(["dpkg-deb", "-c", self.deb], capture_output=True, text=True, check=True).stdout
        for path in ("./usr/games/pebbletown", "./usr/share/pebbletown/assets/" + PROBE,
                     "./usr/share/applications/pebbletown.desktop", "./usr/share/pebbletown/play/level1.txt",
                     "./usr/share/pebbletown/pages/privacy.html", "./usr/share/pebbletown/pages/about.html",
                     "./usr/share/icons/hicolor/64x64/apps/pebbletown.png",
                     "./usr/share/doc/pebbletown/copyright", "./usr/share/doc/pebbletown/changelog.gz",
                     "./usr/share/man/man6/pebbletown.6.gz",
                     "./usr/share/metainfo/org.pebbletown.pebbletown.metainfo.xml"):
            self.assertIn(path, files)
        self.assertNotIn("./usr/bin/", files)
        depends = self.field("Depends")
        for lib in ("libsdl2-2.0-0", "libsdl2-image-2.0-0", "libsdl2-mixer-2.0-0", "libdeflate0"):
            self.assertIn(lib, depends)
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^@<>\s]+@[^@<>\s]+>$")

    def test_the_installed_program_in_games_finds_its_pack(self):
        r = subprocess.run([os.path.join(self.root, "usr", "games", "pebbletown"), "--check-assets",
                            os.path.join(self.root, "usr", "share", "pebbletown", "assets")],
                           capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_copyright_names_every_licence_it_uses(self):
        with open(os.path.join(self.root, "usr", "share", "doc", "pebbletown", "copyright")) as f:
            text = f.read()
        paragraphs = [p for p in re.split(r"\n\s*\n", text) if p.strip()]
        self.assertTrue(paragraphs[0].startswith("Format: https://www.debian.org/doc/packaging-manuals/"
                                                 "copyright-format/1.0/"))
        used, texts = set(), set()
        for p in paragraphs[1:]:
            lic = re.search(r"^License: (.+)$", p, re.M)
            self.assertIsNotNone(lic, p[:80])
            names = {n.strip() for n in re.split(r" and | or ", lic.group(1))}
            if p.startswith("Files:"):
                used |= names
            else:
                texts |= names
                self.assertGreater(len(p.splitlines()), 3, "the full text of " + lic.group(1))
        self.assertEqual(used, texts)
        # The code, the art set, the fonts and the voices.
        self.assertTrue({"Expat", "CC-BY-4.0", "OFL-1.1", "Bitstream-Vera", "GPL-3+"} <= used, used)
        self.assertIn("Twemoji", text)

    def test_about_page_shows_the_credits_and_every_licence_text(self):
        with open(os.path.join(self.root, "usr", "share", "doc", "pebbletown", "copyright")) as f:
            copyright_text = f.read()
        with open(os.path.join(self.root, "usr", "share", "pebbletown", "pages", "about.html")) as f:
            about = html.unescape(f.read())
        with open(os.path.join(self.root, "usr", "share", "pebbletown", "assets", "CREDITS.txt")) as f:
            credits = f.read().strip()
        self.assertIn(credits, about)
        for words in ("Twemoji", "CC-BY", "Comfortaa", "Open Font License", "DejaVu", "espeak-ng", "GPL", "MIT"):
            self.assertIn(words, credits)
        # Each licence paragraph of the copyright file, its full text included.
        standalone = [p for p in re.split(r"\n\s*\n", copyright_text) if p.startswith("License:")]
        self.assertGreaterEqual(len(standalone), 5)
        for paragraph in standalone:
            self.assertIn(paragraph.strip(), about, paragraph.splitlines()[0])

    def test_lintian_finds_no_error_and_no_warning(self):
        if not tool("lintian"):
            self.skipTest("lintian is not installed (./test.sh installs it)")
        r = subprocess.run(["lintian", "--no-tag-display-limit", self.deb], capture_output=True, text=True,
                           timeout=300)
        tags = [line for line in r.stdout.splitlines() if re.match(r"^[EW]: ", line)]
        self.assertEqual(tags, [], r.stdout + r.stderr)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_metainfo_validates_and_rates_the_content(self):
        path = os.path.join(self.root, "usr", "share", "metainfo", "org.pebbletown.pebbletown.metainfo.xml")
        with open(path) as f:
            text = f.read()
        self.assertIn('<content_rating type="oars-1.1">', text)
        self.assertIn('<release version="1.0"', text)
        shots = re.findall(r'<image type="source" width="(\d+)" height="(\d+)">[^<]*/([^/<]+)</image>', text)
        self.assertEqual(len(shots), 3, text)
        for w, h, name in shots:
            # The build took them, at the size the metainfo states.
            with open(os.path.join(self.root, "usr", "share", "pebbletown", "screenshots", name), "rb") as f:
                head = f.read(24)
            self.assertEqual((int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")),
                             (int(w), int(h)), name)
        if not tool("appstreamcli"):
            self.skipTest("appstreamcli is not installed (./test.sh installs it)")
        r = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", path], capture_output=True,
                           text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        issues = [line for line in r.stdout.splitlines() if re.match(r"^[EWIP]: ", line)]
        self.assertEqual(issues, [], r.stdout)

    def test_manual_page_renders_and_lists_every_option(self):
        page = os.path.join(self.root, "usr", "share", "man", "man6", "pebbletown.6.gz")
        with gzip.open(page, "rt") as f:
            source = f.read()
        usage = subprocess.run([os.path.join(self.root, "usr", "games", "pebbletown"), "--help"],
                               capture_output=True, text=True, check=True).stdout
        options = sorted(set(re.findall(r"^\s+(--[a-z-]+)", usage, re.M)))
        self.assertGreater(len(options), 20)
        for option in options:
            self.assertIn(option.replace("-", "\\-"), source, option + " is missing from the manual page")
        if not tool("man"):
            self.skipTest("man is not installed (./test.sh installs man-db)")
        r = subprocess.run(["man", "-l", page], capture_output=True, text=True, timeout=60,
                           env=dict(os.environ, MANPAGER="cat", PAGER="cat", MANWIDTH="80"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("pebbletown - a touch game for young children", r.stdout)
        self.assertEqual(r.stderr.strip(), "", "groff warns about nothing")

    def test_desktop_entry_validates(self):
        if not tool("desktop-file-validate"):
            self.skipTest("desktop-file-validate is not installed (./test.sh installs desktop-file-utils)")
        r = subprocess.run(["desktop-file-validate",
                            os.path.join(self.root, "usr", "share", "applications", "pebbletown.desktop")],
                           capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(r.stdout.strip(), "", "no hints either")


if __name__ == "__main__":
    CMAKE, CPACK, BUILD = sys.argv[1], sys.argv[2], sys.argv[3]
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)
