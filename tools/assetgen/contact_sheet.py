#!/usr/bin/python3
"""Plays the shipped whole-game demo headless and writes one contact sheet:
every step of every screen it passes through, and every dress-up choice.

Usage: contact_sheet.py --runner build/pebbletown --assets build/assets
                        [--script tests/replay/game/all_levels.txt]
                        [--out contact-sheet.png] [--columns 10]
                        [--frame-size WxH] [--keep]

The demo script's first run (up to its first '# --- restart ---' line) is
played with a 'screenshot' command before each of its touches (taps,
drags, presses and the back key), so the sheet shows each level step by
step, ending with the frame just before the touch that leaves a screen;
the photo walls it
passes are captioned with how many photos they hold (1 after level 1, 10
after level 10).  Then each dress-up level is started on its own and each
of its tools is pressed five times, a shot after every press, so every
choice of every outfit part shows.  Shots are captioned with the screen's
class name.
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


# The commands that touch the game: the sheet shows the frame the child
# sees just before each of them.
ACTIONS = {"tap", "drag", "down", "move", "up", "back"}


def with_screenshots(lines, shot_dir):
    """The script's first run with a screenshot command before each of its
    touches; a screen that is left without one (the photo wall) is shot
    half-way through its longest wait.  Returns (lines, [(png path,
    caption)])."""
    first = []
    for line in lines:
        if RESTART.match(line):
            break
        first.append(line.rstrip("\n"))
    # Split into screens: (class name, lines), a screen starting at its
    # expect-scene line.
    screens = [("first-screen", [])]
    for line in first:
        m = EXPECT.match(line)
        if m:
            screens.append((m.group(1), []))
        screens[-1][1].append(line)
    out, shots = [], []
    walls = 0
    for scene, body in screens:
        if scene == "LastScene":
            walls += 1
        caption = scene
        if scene == "LastScene":
            caption = "wall, %d photo%s" % (walls, "" if walls == 1 else "s")

        def shot(step):
            path = os.path.join(shot_dir, "%04d-%s.png" % (len(shots), scene))
            shots.append((path, "%s %d" % (caption, step)))
            return 'screenshot "%s"' % path

        words = [line.split() if is_command(line) else [] for line in body]
        touches = [i for i, w in enumerate(words) if w and w[0] in ACTIONS]
        waits = [i for i, w in enumerate(words)
                 if len(w) == 2 and w[0] == "wait"]
        step = 0
        for i, line in enumerate(body):
            if i in touches:
                step += 1
                out.append(shot(step))
            elif not touches and waits and i == max(
                    waits, key=lambda k: float(words[k][1])):
                half = float(words[i][1]) / 2
                out += ["wait %g" % half, shot(1), "wait %g" % half]
                continue
            out.append(line)
    return out, shots


# The dress-up levels: each is started alone and its tools (found by their
# pictures on the first screen) pressed five times each.
DRESS_UP_SCENES = ["BabyBirthdayScene", "SnowmanScene", "ReadyForSchool",
                   "ReadyForOfficeScene", "WeddingScene"]
TOOL = re.compile(r"/(tools|grid)/(\d+)\.png$")
CHOICES = 5


def tool_pictures(runner, assets, scene, work, frame_size):
    """The tool pictures on the opening screen of a dress-up scene, in tool
    order, read from a dump of its nodes."""
    import json
    script = os.path.join(work, "dump-%s.txt" % scene)
    trace = os.path.join(work, "dump-%s.jsonl" % scene)
    with open(script, "w", encoding="utf-8") as f:
        f.write("wait 1.5\ndump\n")
    run_scene(runner, assets, scene, script, trace, work, frame_size)
    tools = {}
    with open(trace, encoding="utf-8") as f:
        for line in f:
            ev = json.loads(line)
            pic = ev.get("picture") or ""
            m = TOOL.search(pic)
            if ev.get("ev") == "node" and m and ev.get("visible"):
                tools[int(m.group(2))] = pic
    return [tools[k] for k in sorted(tools)]


def run_scene(runner, assets, scene, script, trace, work, frame_size):
    data = tempfile.mkdtemp(dir=work)
    cmd = [runner, "--headless", "--assets", assets, "--data-dir", data,
           "--start-scene", scene, "--set-setting", "UserConsent=true",
           "--script", script, "--trace", trace]
    if frame_size:
        cmd += ["--frame-size", frame_size]
    return subprocess.run(cmd, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)


def dress_up_shots(runner, assets, work, frame_size):
    """Plays every choice of every dress-up level; returns the shots."""
    shots = []
    for scene in DRESS_UP_SCENES:
        tools = tool_pictures(runner, assets, scene, work, frame_size)
        lines = ["wait 1.5"]
        for k, tool in enumerate(tools, 1):
            for choice in range(1, CHOICES + 1):
                path = os.path.join(work, "%s-%d-%d.png" % (scene, k, choice))
                lines += ['tap "%s"' % tool, "wait 0.8",
                          'screenshot "%s"' % path]
                shots.append((path, "%s tool %d, %d" % (scene, k, choice)))
        script = os.path.join(work, "choices-%s.txt" % scene)
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        run = run_scene(runner, assets, scene, script,
                        os.path.join(work, "choices-%s.jsonl" % scene), work,
                        frame_size)
        if run.returncode != 0:
            sys.stderr.write(run.stderr.decode("utf-8", "replace"))
    return shots


def tile(shots, out_path, columns, thumb_w=180):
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
    ap.add_argument("--columns", type=int, default=10)
    ap.add_argument("--frame-size", help="the runner's surface size, WxH "
                    "(a phone: 390x844)")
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
        cmd = [args.runner, "--headless", "--assets", args.assets,
               "--data-dir", data, "--script", script, "--trace",
               os.path.join(work, "trace.jsonl")]
        if args.frame_size:
            cmd += ["--frame-size", args.frame_size]
        run = subprocess.run(cmd, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        if run.returncode != 0:
            sys.stderr.write(run.stderr.decode("utf-8", "replace"))
            print("contact_sheet: the runner exited with %d; the sheet shows "
                  "what it reached" % run.returncode, file=sys.stderr)
        shots += dress_up_shots(args.runner, args.assets, work,
                                args.frame_size)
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
