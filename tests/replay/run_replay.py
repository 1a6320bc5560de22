#!/usr/bin/python3
"""Runs one replay script through pebbletown and checks the trace, files and settings it leaves.

Usage: run_replay.py --runner PEBBLETOWN --assets DIR --script FILE [--keep] [--timeout S]

The script's comment lines tell what to check:

  # args: --start-scene BabySpaScene --set-setting level=1   extra runner arguments (with --demo or
                                                      --demo-script the run plays the demo's script and
                                                      this file's lines are not handed to the runner)
  # expect: {"ev":"scene","class":"BabySpaScene"}     a JSON subset; the expects must match trace
                                                      lines in the order they are written
  # expect-not: {"ev":"error"}                        no trace line matches
  # expect-count: 3 {"ev":"sound","op":"play"}        exactly N trace lines match
  # expect-file: level1.png 960x1280                  a valid PNG of that size in the data dir at the end
                                                      (or a screenshot: scripts run in the work dir)
  # expect-setting: level=2                           stored in the settings file after the run
  # expect-exit: 0                                    exit status of the last run (default 0)
  # --- restart ---                                   what follows runs as a second process on the same
                                                      data dir

In a directive, $LEVELS stands for the number of levels in the level table (app/Levels.h), so a check
that counts the levels follows the table (level$LEVELS.png is the last level's photo).

Args given before the first restart line apply to every run; an args line after a restart line gives
that run its own arguments instead. The traces of all runs are checked as one, in order. Every run
must write valid JSON lines ending with an `end` line; unless a non-zero exit is expected, no trace line
may be an `error` event and every run but the last must exit 0.

A subset matches a line when every key it names is there with the same value: objects recurse, lists
match item by item, numbers match within 0.001.
"""

import argparse
import json
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import levels_table  # noqa: E402

RESTART = re.compile(r"^\s*#\s*---\s*restart\s*---\s*$")
DIRECTIVE = re.compile(r"^\s*#\s*(args|expect|expect-not|expect-count|expect-file|expect-setting|expect-exit):\s*(.*?)\s*$")
SETTINGS_FILE = "settings.txt"


class ScriptError(Exception):
    pass


class Segment:
    def __init__(self):
        self.lines = {}   # line number -> text; the other runs' lines stay blank so numbers still match
        self.args = None  # None: the first run's args


class Test:
    def __init__(self):
        self.segments = [Segment()]
        self.expects = []        # (line, subset)
        self.expect_not = []     # (line, subset)
        self.expect_count = []   # (line, n, subset)
        self.expect_files = []   # (line, name, w, h)
        self.expect_settings = []  # (line, key, value)
        self.expect_exit = 0
        self.line_count = 0


def parse_json(text, lineno):
    try:
        value = json.loads(text)
    except ValueError as e:
        raise ScriptError("line %d: not JSON: %s (%s)" % (lineno, text, e))
    if not isinstance(value, dict):
        raise ScriptError("line %d: expected a JSON object: %s" % (lineno, text))
    return value


def level_words(text):
    return text.replace("$LEVELS", str(levels_table.count())) if "$LEVELS" in text else text


def parse_test(text):
    test = Test()
    for lineno, line in enumerate(text.splitlines(), 1):
        test.line_count = lineno
        if RESTART.match(line):
            test.segments.append(Segment())
            continue
        seg = test.segments[-1]
        seg.lines[lineno] = line
        m = DIRECTIVE.match(line)
        if not m:
            continue
        kind, rest = m.group(1), level_words(m.group(2))
        if kind == "args":
            seg.args = (seg.args or []) + shlex.split(rest)
        elif kind == "expect":
            test.expects.append((lineno, parse_json(rest, lineno)))
        elif kind == "expect-not":
            test.expect_not.append((lineno, parse_json(rest, lineno)))
        elif kind == "expect-count":
            m2 = re.match(r"^(\d+)\s+(.*)$", rest)
            if not m2:
                raise ScriptError("line %d: expect-count needs N and a JSON object" % lineno)
            test.expect_count.append((lineno, int(m2.group(1)), parse_json(m2.group(2), lineno)))
        elif kind == "expect-file":
            m2 = re.match(r"^(.+?)\s+(\d+)x(\d+)$", rest)
            if not m2:
                raise ScriptError("line %d: expect-file needs NAME WxH" % lineno)
            test.expect_files.append((lineno, m2.group(1), int(m2.group(2)), int(m2.group(3))))
        elif kind == "expect-setting":
            if "=" not in rest:
                raise ScriptError("line %d: expect-setting needs KEY=VALUE" % lineno)
            key, value = rest.split("=", 1)
            test.expect_settings.append((lineno, key.strip(), value.strip()))
        elif kind == "expect-exit":
            if not re.match(r"^\d+$", rest):
                raise ScriptError("line %d: expect-exit needs a number" % lineno)
            test.expect_exit = int(rest)
    return test


def matches(expected, actual):
    if isinstance(expected, dict):
        return isinstance(actual, dict) and all(k in actual and matches(v, actual[k]) for k, v in expected.items())
    if isinstance(expected, list):
        return (isinstance(actual, list) and len(expected) == len(actual)
                and all(matches(e, a) for e, a in zip(expected, actual)))
    if isinstance(expected, bool) or isinstance(actual, bool):
        return expected is actual
    if isinstance(expected, (int, float)) and isinstance(actual, (int, float)):
        return abs(expected - actual) <= 1e-3
    return expected == actual


def check_png(data):
    """(width, height) of a complete PNG (bytes): every chunk's CRC, IHDR first, IEND last, and the
    pixel data inflating to exactly the rows the header promises, each with a known filter type.
    Raises ValueError otherwise; a photo cut off anywhere fails here."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    pos, kinds, idat = 8, [], []
    while pos < len(data):
        if pos + 12 > len(data):
            raise ValueError("truncated chunk header at byte %d" % pos)
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if pos + 12 + length > len(data):
            raise ValueError("chunk %r cut off" % kind)
        body = data[pos + 8:pos + 8 + length]
        crc, = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            raise ValueError("bad CRC in chunk %r" % kind)
        kinds.append(kind)
        if kind == b"IDAT":
            idat.append(body)
        pos += 12 + length
    if not kinds or kinds[0] != b"IHDR" or kinds[-1] != b"IEND":
        raise ValueError("IHDR or IEND missing")
    w, h, depth, colour = struct.unpack(">IIBB", data[16:26])
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour)
    if channels is None or depth not in (1, 2, 4, 8, 16):
        raise ValueError("unknown pixel format")
    stride = 1 + (w * channels * depth + 7) // 8
    try:
        z = zlib.decompressobj()
        pixels = z.decompress(b"".join(idat))
        if not z.eof:
            raise ValueError("pixel data stream ends early")
    except zlib.error as e:
        raise ValueError("pixel data does not inflate: %s" % e)
    if len(pixels) != stride * h:
        raise ValueError("pixel data of %d bytes, expected %d" % (len(pixels), stride * h))
    if any(pixels[r * stride] > 4 for r in range(h)):
        raise ValueError("unknown row filter")
    return w, h


def png_size(path):
    """(width, height) of a complete, well-formed PNG file, or raises ValueError saying what is wrong."""
    with open(path, "rb") as f:
        return check_png(f.read())


def read_settings(data_dir):
    values = {}
    path = os.path.join(data_dir, SETTINGS_FILE)
    if not os.path.exists(path):
        return values
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f.read().splitlines()[1:]:
            if line.startswith("end "):
                break
            if "=" in line:
                k, v = line.split("=", 1)
                values[k] = v
    return values


def run(args):
    with open(args.script, encoding="utf-8") as f:
        test = parse_test(f.read())

    work = tempfile.mkdtemp(prefix="replay-")
    data_dir = os.path.join(work, "data")
    os.makedirs(data_dir)
    failures, trace, first_args = [], [], test.segments[0].args or []
    try:
        for i, seg in enumerate(test.segments):
            script_path = os.path.join(work, "part%d.txt" % (i + 1))
            trace_path = os.path.join(work, "trace%d.jsonl" % (i + 1))
            with open(script_path, "w", encoding="utf-8") as f:
                f.write("".join(seg.lines.get(n, "") + "\n" for n in range(1, test.line_count + 1)))
            run_args = seg.args if seg.args is not None else first_args
            cmd = [args.runner, "--headless", "--assets", args.assets, "--data-dir", data_dir]
            # A demo run plays the runner's own script; --script beside it is a bad command line.
            if not any(a == "--demo" or a.startswith("--demo-script") for a in run_args):
                cmd += ["--script", script_path]
            cmd += ["--trace", trace_path] + run_args
            try:
                proc = subprocess.run(cmd, cwd=work, capture_output=True, text=True, timeout=args.timeout,
                                      errors="replace")
            except subprocess.TimeoutExpired:
                failures.append("run %d did not finish within %d s" % (i + 1, args.timeout))
                break
            last = i == len(test.segments) - 1
            want = test.expect_exit if last else 0
            if proc.returncode != want:
                failures.append("run %d exited %d, expected %d; stderr:\n%s" %
                                (i + 1, proc.returncode, want, proc.stderr[-4000:]))
            lines = []
            if os.path.exists(trace_path):
                with open(trace_path, encoding="utf-8", errors="replace") as f:
                    for n, text in enumerate(f.read().splitlines(), 1):
                        try:
                            lines.append(json.loads(text))
                        except ValueError:
                            failures.append("run %d trace line %d is not JSON: %s" % (i + 1, n, text[:200]))
            if not lines or lines[-1].get("ev") != "end":
                failures.append("run %d: the trace does not end with an end line" % (i + 1))
            trace += lines
            if proc.returncode not in (0, 2) and not last:
                break

        check_trace(test, trace, failures)
        check_files(test, data_dir, failures)
        if failures:
            print("FAILED %s (work dir %s)" % (args.script, work))
            for f in failures:
                print("  " + f)
            print("  trace (last 40 lines):")
            for line in trace[-40:]:
                print("    " + json.dumps(line))
            return 1
        print("ok %s: %d trace lines" % (os.path.basename(args.script), len(trace)))
        if args.keep:
            print("work dir kept: %s" % work)
        return 0
    finally:
        if not args.keep and not failures:
            shutil.rmtree(work, ignore_errors=True)


def check_trace(test, trace, failures):
    pos = 0
    for lineno, subset in test.expects:
        while pos < len(trace) and not matches(subset, trace[pos]):
            pos += 1
        if pos == len(trace):
            failures.append("line %d: no trace line (in order) matches %s" % (lineno, json.dumps(subset)))
            break
        pos += 1
    implicit = [] if test.expect_exit != 0 else [(0, {"ev": "error"})]
    for lineno, subset in test.expect_not + implicit:
        hits = [t for t in trace if matches(subset, t)]
        if hits:
            where = "line %d" % lineno if lineno else "every script"
            failures.append("%s: expected no %s, found %s" % (where, json.dumps(subset), json.dumps(hits[0])))
    for lineno, n, subset in test.expect_count:
        got = sum(1 for t in trace if matches(subset, t))
        if got != n:
            failures.append("line %d: expected %d lines matching %s, found %d" % (lineno, n, json.dumps(subset), got))


def check_files(test, data_dir, failures):
    for lineno, name, w, h in test.expect_files:
        path = os.path.join(data_dir, name)
        if not os.path.exists(path):
            path = os.path.join(os.path.dirname(data_dir), name)  # a screenshot of the script
        if not os.path.exists(path):
            failures.append("line %d: %s was not written" % (lineno, name))
            continue
        try:
            size = png_size(path)
        except (ValueError, zlib.error, struct.error) as e:
            failures.append("line %d: %s is not a valid PNG: %s" % (lineno, name, e))
            continue
        if size != (w, h):
            failures.append("line %d: %s is %dx%d, expected %dx%d" % (lineno, name, size[0], size[1], w, h))
    if test.expect_settings:
        stored = read_settings(data_dir)
        for lineno, key, value in test.expect_settings:
            if stored.get(key) != value:
                failures.append("line %d: setting %s is %s, expected %s" % (lineno, key, stored.get(key), value))


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--runner", required=True)
    p.add_argument("--assets", required=True)
    p.add_argument("--script", required=True)
    p.add_argument("--timeout", type=int, default=240)
    p.add_argument("--keep", action="store_true", help="keep the work dir")
    args = p.parse_args()
    try:
        return run(args)
    except ScriptError as e:
        print("FAILED %s: %s" % (args.script, e))
        return 1


if __name__ == "__main__":
    sys.exit(main())
