#!/usr/bin/python3
"""Memory and play-through figures of the shipped pebbletown itself, each child's peak resident size
taken from the kernel (wait4's rusage) when it ends.

Usage: real_program.py BUILD_DIR OUT_JSON

Runs, each on a fresh data dir:
  - the game's whole-game script (tests/replay/game/all_levels.txt up to its restart) once and ten times
    over in one process (the selection onward played again), headless;
  - the same once with every frame drawn (--draw-every-frame), as the window would;
  - `--version`, the program's own floor;
  - with REAL_PROGRAM_WINDOW=1 and xvfb-run present, under Xvfb: the demo in a window (real time, a
    few minutes), and 10 s of the idle main menu and of level 1 (its CPU over its 600 frames).
Writes {"runs": {name: {"peak_mb", "wall_s", "cpu_s", "status"}}, "simulated_s": ...}.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ALL_LEVELS = os.path.join(HERE, "..", "..", "tests", "replay", "game", "all_levels.txt")
RESTART = re.compile(r"^\s*#\s*---\s*restart\s*---\s*$")
REPEATS = 10


def scripts():
    """(one play-through, ten in a row): the script's first process, and the same with everything from
    the first level's tap at the selection on played ten times."""
    lines = []
    for line in open(ALL_LEVELS):
        if RESTART.match(line):
            break
        if line.lstrip().startswith("#"):
            continue
        lines.append(line.rstrip("\n"))
    start = next(i for i, l in enumerate(lines) if l.startswith('tap "selection/1.png"'))
    once = "\n".join(lines) + "\n"
    ten = "\n".join(lines[:start] + lines[start:] * REPEATS) + "\n"
    return once, ten


def measure(cmd, env=None):
    started = time.monotonic()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - started
    return {"peak_mb": usage.ru_maxrss / 1024.0, "wall_s": wall, "cpu_s": usage.ru_utime + usage.ru_stime,
            "status": os.waitstatus_to_exitcode(status)}


def main():
    build, out = sys.argv[1], sys.argv[2]
    runner = os.path.join(build, "pebbletown")
    assets = os.path.join(build, "assets")
    work = tempfile.mkdtemp(prefix="pebble-real-")
    try:
        once, ten = scripts()
        paths = {}
        for name, text in (("once", once), ("ten", ten)):
            paths[name] = os.path.join(work, name + ".txt")
            with open(paths[name], "w") as f:
                f.write(text)

        def game(name, script, *extra, window=False):
            data = os.path.join(work, name)
            cmd = [runner, "--assets", assets, "--data-dir", data, *extra]
            if script:
                cmd += ["--script", script]
            if not window:
                cmd.insert(1, "--headless")
            else:
                cmd = ["xvfb-run", "-a", "-s", "-screen 0 1280x1400x24"] + cmd
            print("real program: %s ..." % name, file=sys.stderr)
            return measure(cmd)

        runs = {
            "version": measure([runner, "--version"]),
            "playthrough_1": game("playthrough_1", paths["once"]),
            "playthrough_10": game("playthrough_10", paths["ten"]),
            "playthrough_1_every_frame": game("playthrough_1_every_frame", paths["once"], "--draw-every-frame"),
        }
        if os.environ.get("REAL_PROGRAM_WINDOW") == "1" and shutil.which("xvfb-run"):
            idle = os.path.join(work, "idle.txt")
            with open(idle, "w") as f:
                f.write("wait 10\n")
            consent = ("--set-setting", "UserConsent=true")
            runs["window_menu_10s"] = game("window_menu_10s", idle, "--start-scene", "MainScene", *consent,
                                           window=True)
            runs["window_level1_10s"] = game("window_level1_10s", idle, "--start-scene", "BabySpaScene", *consent,
                                             window=True)
            runs["window_demo"] = game("window_demo", None, "--demo", window=True)
        # The simulated length of one play-through: its trace's last time.
        trace = subprocess.run([runner, "--headless", "--assets", assets, "--data-dir", os.path.join(work, "t"),
                                "--script", paths["once"], "--trace", "-"], capture_output=True, text=True).stdout
        last = [json.loads(l) for l in trace.splitlines() if l.strip()][-1]
        with open(out, "w") as f:
            json.dump({"runs": runs, "simulated_s": last.get("t", 0), "repeats": REPEATS}, f, indent=1)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
