#!/usr/bin/python3
"""Plays the shipped whole-game demo headless and writes one contact sheet:
every screen it passes through, once mid-play and once finished.

Usage: contact_sheet.py --runner build/pebbletown --assets build/assets
                        [--script tests/replay/game/all_levels.txt]
                        [--out contact-sheet.png] [--columns 8]

The demo script's first run (up to its first '# --- restart ---' line) is
played with a 'screenshot' command added half-way through each screen and
just before the command that leaves it.  Each shot is captioned with the
screen's class name and 'mid' or 'end'.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
RESTART = re.compile(r"^\s*#\s*---\s*restart\s*---\s*$")
EXPECT = re.compile(r"^\s*expect-scene\s+(\S+)")


def is_command(line):
    s = line.strip()
    return bool(s) and not s.startswith("#")


def with_screenshots(lines, shot_dir):
    """The script's lines with screenshot commands added; returns (lines,
    [(png path, caption)])."""
    first = []
    for line in lines:
        if RESTART.match(line):
            break
        first.append(line.rstrip("\n"))
    # (line index, scene) of each expect-scene; a scene lasts until the next.
    marks = [(-1, "first-screen")] + [
        (i, m.group(1)) for i, line in enumerate(first)
        for m in [EXPECT.match(line)] if m]
    inserts = {}   # line index -> screenshot line inserted before it
    shots = []
    for k, (start, scene) in enumerate(marks):
        end = marks[k + 1][0] if k + 1 < len(marks) else len(first)
        commands = [i for i in range(start + 1, end) if is_command(first[i])]
        if not commands:
            continue
        # "end": before the last command of the scene (it is the one that
        # leaves it); "mid": before the command half-way through.
        picks = [("mid", commands[len(commands) // 2]), ("end", commands[-1])]
        if picks[0][1] == picks[1][1]:
            picks = picks[1:]
        for when, at in picks:
            path = os.path.join(shot_dir, "%03d-%s-%s.png"
                                % (len(shots), scene, when))
            inserts.setdefault(at, []).append('screenshot "%s"' % path)
            shots.append((path, "%s %s" % (scene, when)))
    out = []
    for i, line in enumerate(first):
        out.extend(inserts.get(i, []))
        out.append(line)
    return out, shots


def tile(shots, out_path, columns, thumb_w=240):
    from PIL import Image, ImageDraw, ImageFont
    thumbs = []
    for path, caption in shots:
        try:
            img = Image.open(path).convert("RGB")
        except OSError:
            continue
        h = round(img.height * thumb_w / img.width)
        thumbs.append((img.resize((thumb_w, h), Image.LANCZOS), caption))
    if not thumbs:
        raise SystemExit("contact_sheet: the run wrote no screenshots")
    cap_h = 22
    cell_w = thumb_w + 8
    cell_h = max(t.height for t, _ in thumbs) + cap_h + 8
    rows = (len(thumbs) + columns - 1) // columns
    sheet = Image.new("RGB", (columns * cell_w + 8, rows * cell_h + 8),
                      (40, 40, 48))
    try:
        fnt = ImageFont.truetype(
            "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 13)
    except OSError:
        fnt = ImageFont.load_default()
    dr = ImageDraw.Draw(sheet)
    for n, (img, caption) in enumerate(thumbs):
        r, c = divmod(n, columns)
        x, y = 8 + c * cell_w, 8 + r * cell_h
        sheet.paste(img, (x, y))
        dr.text((x, y + img.height + 3), caption, font=fnt,
                fill=(235, 235, 235))
    sheet.save(out_path)
    return len(thumbs)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--runner", default=os.path.join(ROOT, "build",
                                                     "pebbletown"))
    ap.add_argument("--assets", default=os.path.join(ROOT, "build", "assets"))
    ap.add_argument("--script", default=os.path.join(
        ROOT, "tests", "replay", "game", "all_levels.txt"))
    ap.add_argument("--out", default="contact-sheet.png")
    ap.add_argument("--columns", type=int, default=8)
    ap.add_argument("--keep", action="store_true",
                    help="keep the single screenshots (their folder is "
                         "printed)")
    args = ap.parse_args(argv)

    work = tempfile.mkdtemp(prefix="contact-sheet-")
    try:
        with open(args.script, encoding="utf-8") as f:
            lines, shots = with_screenshots(f.readlines(), work)
        script = os.path.join(work, "script.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        data = os.path.join(work, "data")
        os.mkdir(data)
        run = subprocess.run(
            [args.runner, "--headless", "--assets", args.assets,
             "--data-dir", data, "--script", script, "--trace",
             os.path.join(work, "trace.jsonl")],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if run.returncode != 0:
            sys.stderr.write(run.stderr.decode("utf-8", "replace"))
            print("contact_sheet: the runner exited with %d; the sheet shows "
                  "what it reached" % run.returncode, file=sys.stderr)
        n = tile(shots, args.out, args.columns)
        print("contact_sheet: %d screens in %s" % (n, args.out))
        if args.keep:
            print("contact_sheet: single shots kept in %s" % work)
        return 0 if run.returncode == 0 else 1
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
