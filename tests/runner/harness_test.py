#!/usr/bin/python3
"""The replay harness's own checks: subset matching, order of expects, header parsing, PNG validation."""

import os
import struct
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "replay"))
import run_replay  # noqa: E402


def png(w, h, rows=None, crc_ok=True):
    raw = rows if rows is not None else b"".join(b"\x00" + b"\x10\x20\x30\xff" * w for _ in range(h))

    def chunk(kind, body):
        crc = zlib.crc32(kind + body) & 0xFFFFFFFF
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc if crc_ok else crc ^ 1)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class Matching(unittest.TestCase):
    def test_subsets(self):
        line = {"t": 1.5, "ev": "node", "picture": "a.png", "visible": True, "pos": [480.00004, 640],
                "arg": None, "tag": 1}
        cases = [
            ({"ev": "node"}, True),
            ({"ev": "node", "picture": "a.png"}, True),
            ({"pos": [480, 640]}, True),           # numbers within 0.001
            ({"pos": [480.01, 640]}, False),
            ({"pos": [480]}, False),               # lists match item by item, same length
            ({"visible": True}, True),
            ({"visible": 1}, False),               # a boolean is not a number
            ({"tag": True}, False),
            ({"arg": None}, True),
            ({"arg": "mid"}, False),
            ({"missing": None}, False),            # a key must be there
            ({"ev": "Node"}, False),
        ]
        for subset, expected in cases:
            self.assertEqual(run_replay.matches(subset, line), expected, subset)

    def test_expects_match_in_order_and_counts_are_exact(self):
        test = run_replay.parse_test(
            '# expect: {"ev":"a"}\n# expect: {"ev":"b"}\n# expect-count: 2 {"ev":"a"}\n# expect-not: {"ev":"x"}\n')
        failures = []
        run_replay.check_trace(test, [{"ev": "a"}, {"ev": "b"}, {"ev": "a"}], failures)
        self.assertEqual(failures, [])
        for trace in ([{"ev": "b"}, {"ev": "a"}, {"ev": "a"}],               # b only before a
                      [{"ev": "a"}, {"ev": "b"}],                             # one a too few
                      [{"ev": "a"}, {"ev": "b"}, {"ev": "a"}, {"ev": "x"}],   # a forbidden line
                      [{"ev": "a"}, {"ev": "b"}, {"ev": "a"}, {"ev": "error", "text": "?"}]):
            failures = []
            run_replay.check_trace(test, trace, failures)
            self.assertTrue(failures, trace)

    def test_error_lines_are_allowed_when_a_failure_is_expected(self):
        test = run_replay.parse_test('# expect-exit: 2\n# expect: {"ev":"error"}\n')
        failures = []
        run_replay.check_trace(test, [{"ev": "error", "text": "line 3: ..."}, {"ev": "end"}], failures)
        self.assertEqual(failures, [])


class Parsing(unittest.TestCase):
    def test_header_and_restart_parts(self):
        test = run_replay.parse_test(
            "# args: --start-scene PopUp --set-setting level=2\n"
            "# expect-file: level1.png 960x1280\n"
            "# expect-setting: level=3\n"
            "wait 1\n"
            "# --- restart ---\n"
            "# args: --start-scene \"MainScene\"\n"
            "tap 1 2\n")
        self.assertEqual(len(test.segments), 2)
        self.assertEqual(test.segments[0].args, ["--start-scene", "PopUp", "--set-setting", "level=2"])
        self.assertEqual(test.segments[1].args, ["--start-scene", "MainScene"])
        self.assertEqual(test.segments[0].lines[4], "wait 1")
        self.assertEqual(test.segments[1].lines[7], "tap 1 2")   # line numbers of the whole file
        self.assertNotIn(4, test.segments[1].lines)
        self.assertEqual(test.expect_files, [(2, "level1.png", 960, 1280)])
        self.assertEqual(test.expect_settings, [(3, "level", "3")])

    def test_bad_headers_name_the_line(self):
        for text in ("# expect: {not json}\n", "# expect: [1]\n", "# expect-count: x {}\n",
                     "# expect-file: a.png\n", "# expect-setting: level\n", "# expect-exit: zero\n"):
            with self.assertRaisesRegex(run_replay.ScriptError, "^line 1:"):
                run_replay.parse_test(text)


class Pictures(unittest.TestCase):
    def check(self, data):
        with tempfile.NamedTemporaryFile(suffix=".png", delete=False) as f:
            f.write(data)
        try:
            return run_replay.png_size(f.name)
        finally:
            os.remove(f.name)

    def test_valid_and_broken_pngs(self):
        self.assertEqual(self.check(png(3, 2)), (3, 2))
        good = png(3, 2)
        for broken in (good[:-5],                     # cut short
                       png(3, 2, crc_ok=False),        # bad checksum
                       png(3, 2, rows=b"\x00" * 5),    # too little pixel data
                       b"GIF89a" + good[6:]):          # not a PNG at all
            with self.assertRaises((ValueError, zlib.error, struct.error)):
                self.check(broken)


if __name__ == "__main__":
    unittest.main(verbosity=2)
