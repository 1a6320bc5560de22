#!/usr/bin/python3
"""Checks that every asset path the game's sources name is made by the manifest.

String literals in app/, scenes/ and levels/ ending in .png, .plist, .wav or
.mp3 must be a path of the pack or a frame name of one of its atlases.
printf-style patterns ("selection/%d.png") must be there with every number
the game formats them with (the table below), or else match at least one
pack path.
"""

import os
import re
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "assetgen"))
import assetgen  # noqa: E402

GAME_DIRS = ("app", "scenes", "levels", "shell")
ASSET_EXTENSIONS = (".png", ".plist", ".wav", ".mp3")

# Files the game writes into its writable directory itself (level photos);
# they are never read from the pack.
WRITTEN_FILES = re.compile(r"level(\d+|%d)\.png|divaDoll\.png")

# The numbers each numbered picture (or atlas frame) pattern is formatted
# with; a pattern the sources use must have every one of them.
R5 = range(1, 6)
DRESS_UP_FOLDERS = {
    "4 baby birthday scene": ("birthday cap", "bibs", "birthday cake",
                              "toy 1", "toys 2", "tools"),
    "4 snow man scene": ("caps", "necklace", "hands"),
    "6 little girl ready for school": ("clothes", "hairs", "hair catch",
                                       "shoes", "tools"),
    "9 ready for office scene": ("hairs", "clothes", "coats", "necklace",
                                 "shoes", "tools"),
    "10 wedding scene": ("hair", "back", "dresses", "crowns", "flowes",
                         "tools"),
}
PATTERN_RANGES = {
    "selection/%d.png": range(1, 11),
    "2 baby care scene/toys 2/%d.png": R5,
    "2 baby care scene/thinking/toys/%d.png": range(1, 7),
    "6 little girl ready for school/school bag/%d.png": range(3, 8),
    "8 kitchen scene/food/%d.png": R5,
    "8 kitchen scene/thinking/%d.png": R5,
    "5 room cleaning scene/room acceds/%d.png": range(1, 9),
    "1 mommy chackup/grid/%d.png": R5,
    "1 mommy chackup/syrub/%d.png": range(1, 7),
    # Atlas frames of the feeding and juice scenes.
    "apple - %d.png": range(1, 7),
    "banana%d.png": R5,
    "strawberry%d.png": R5,
    "cherry%d.png": range(1, 5),
    "j%d.png": range(2, 6),
    "d%d.png": range(1, 4),
}
PATTERN_RANGES.update({"%s/%s/%%d.png" % (scene, folder): R5
                       for scene, folders in DRESS_UP_FOLDERS.items()
                       for folder in folders})

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
CONVERSION = re.compile(r"%[-+ 0#]*\d*(?:\.\d+)?(?:hh|h|ll|l|z)?([diuxXs%])")


def strip_comments(text):
    """Removes // and /* */ comments and blanks character literals (so a
    quote character does not start a string); keeps string literals."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            # Keep the line breaks so line numbers stay right.
            chunk = text[i:n if end < 0 else end + 2]
            out.append("\n" * chunk.count("\n"))
            i = n if end < 0 else end + 2
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1] if c == '"' else "' '")
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def unescape(s):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(
        m.group(1), m.group(1)), s)


def asset_literals(root):
    """Yields (file:line, text) of every asset-like string literal."""
    for d in GAME_DIRS:
        for folder, _, names in sorted(os.walk(os.path.join(root, d))):
            for name in sorted(names):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as f:
                    code = strip_comments(f.read())
                for number, line in enumerate(code.splitlines(), 1):
                    for m in LITERAL.finditer(line):
                        text = unescape(m.group(1))
                        if text.lower().endswith(ASSET_EXTENSIONS):
                            where = "%s:%d" % (os.path.relpath(path, root),
                                               number)
                            yield where, text


def pattern_regex(text):
    """A regex for a printf pattern, or None when the text has no conversion."""
    parts, last, found = [], 0, False
    for m in CONVERSION.finditer(text):
        parts.append(re.escape(text[last:m.start()]))
        kind = m.group(1)
        if kind == "%":
            parts.append("%")
        else:
            found = True
            parts.append("[^/]+" if kind == "s" else "[0-9A-Fa-f]+"
                         if kind in "xX" else "-?[0-9]+")
        last = m.end()
    parts.append(re.escape(text[last:]))
    return re.compile("".join(parts)) if found else None


def pack_names(manifest_dir):
    entries, errors = assetgen.read_manifests(manifest_dir)
    jobs, plan_errors = assetgen.plan(entries)
    paths = {p for e in jobs for p in e.outputs}
    frames = {f for e in jobs if e.kind == "atlas" for f in e.params["frames"]}
    return paths, frames, errors + plan_errors


def missing_assets(root, manifest_dir):
    """Returns the list of problems, one line each."""
    paths, frames, errors = pack_names(manifest_dir)
    problems = ["manifest: " + e for e in errors]
    for where, text in asset_literals(root):
        if text.startswith(".") or WRITTEN_FILES.fullmatch(text):
            continue   # an extension glued onto a built name, or a photo
        rx = pattern_regex(text)
        if rx is None:
            if text not in paths and text not in frames:
                problems.append('%s: "%s" is not in the manifest'
                                % (where, text))
            continue
        if text in PATTERN_RANGES:
            for n in PATTERN_RANGES[text]:
                name = text.replace("%d", str(n))
                if name not in paths and name not in frames:
                    problems.append('%s: "%s" (from "%s") is not in the '
                                    'manifest' % (where, name, text))
        elif not any(rx.fullmatch(p) for p in paths | frames):
            problems.append('%s: no manifest path matches "%s"'
                            % (where, text))
    return problems


class PatternRegex(unittest.TestCase):
    def test_conversions(self):
        cases = [
            ("selection/%d.png", "selection/10.png", True),
            ("selection/%d.png", "selection/x.png", False),
            ("a/%02d.png", "a/07.png", True),
            ("%s/%d.png", "bibs/3.png", True),
            ("%s/%d.png", "a/b/3.png", False),
            ("100%%.png", None, None),
        ]
        for pattern, name, matches in cases:
            with self.subTest(pattern=pattern, name=name):
                rx = pattern_regex(pattern)
                if name is None:
                    self.assertIsNone(rx)
                else:
                    self.assertEqual(bool(rx.fullmatch(name)), matches)

    def test_comments_are_dropped_but_strings_with_slashes_kept(self):
        code = ('a("x.png"); // "c.png"\n/* "d.png"\n*/ b("http://e/f.png");'
                " c('\"'); d(\"g.png\");\n")
        kept = LITERAL.findall(strip_comments(code))
        self.assertEqual(kept, ["x.png", "http://e/f.png", "g.png"])
        self.assertEqual(strip_comments(code).count("\n"), code.count("\n"))


class GameAssetsAreInTheManifest(unittest.TestCase):
    def test_every_named_asset_is_generated(self):
        problems = missing_assets(ROOT, os.path.join(ROOT, "tools",
                                                     "assetgen", "manifest"))
        self.assertEqual(problems, [], "\n" + "\n".join(problems))


if __name__ == "__main__":
    unittest.main()
