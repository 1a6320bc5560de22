#!/usr/bin/python3
"""Memory and play-through figures of the shipped pebbletown itself, each child's peak resident size
taken from the kernel (wait4's rusage) when it ends.

Usage: real_program.py BUILD_DIR OUT_JSON

Runs, each on a fresh data dir:
  - the game's whole-game script (tests/replay/game/all_levels.txt up to its restart) once, ten and
    thirty times over in one process (the selection onward played again), headless;
  - the time a headless run takes to end after its last frame (five runs of one play-through);
  - the same once with every frame drawn (--draw-every-frame), as the window would;
  - `--version`, the program's own floor;
  - level 1 headless with every frame drawn at 960 x 1280 and at 1920 x 2560: CPU a frame (big screens);
  - with REAL_PROGRAM_WINDOW=1 and Xvfb present, in a window on an Xvfb server of its own, with each
    renderer the window can take (--renderer gpu: SDL's OpenGL, which is Mesa's software rasteriser on a
    machine without a GPU; --renderer auto: what the program chooses): 10 s of the idle main menu and of
    level 1 (the heaviest scene; each drawn frame's time from --frame-times), three times over (each
    figure the median of the three), then the demo (real time, a few minutes each). The two renderers'
    runs alternate, so a change of the machine's load hits both.
    Only the program is measured (wait4 of pebbletown itself); the X server's CPU over each run is
    reported beside it ("server_cpu_s").
Usage: real_program.py BUILD_DIR OUT_JSON [--window-only] [--no-demo]
Writes {"runs": {name: {"peak_mb", "wall_s", "cpu_s", "status", ...}}, "simulated_s": ...}.
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import frame_times  # noqa: E402
import statistics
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
LONG_REPEATS = 30
EXIT_RUNS = 5
SHORT_REPEATS = 3


def scripts():
    """(one play-through, ten in a row, thirty in a row): the script's first process, and the same with
    everything from the first level's tap at the selection on played ten and thirty times."""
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
    thirty = "\n".join(lines[:start] + lines[start:] * LONG_REPEATS) + "\n"
    return once, ten, thirty


def measure(cmd, env=None):
    started = time.monotonic()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - started
    return {"peak_mb": usage.ru_maxrss / 1024.0, "wall_s": wall, "cpu_s": usage.ru_utime + usage.ru_stime,
            "status": os.waitstatus_to_exitcode(status)}


class XServer:
    """An Xvfb of our own on a free display, so that wait4 sees the program alone."""

    def __init__(self):
        read, write = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1400x24",
                                      "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.display = ":" + f.readline().strip()

    def cpu_s(self):
        fields = open("/proc/%d/stat" % self.proc.pid).read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def close(self):
        self.proc.terminate()
        self.proc.wait()


def median_run(repeats):
    """Each figure's median over the repeats of one run (the repeats kept beside them)."""
    if len(repeats) == 1:
        return repeats[0]
    r = {k: statistics.median(x[k] for x in repeats) for k in repeats[0]
         if all(isinstance(x.get(k), (int, float)) for x in repeats)}
    r["status"] = max(abs(x["status"]) for x in repeats)
    r["repeats"] = repeats
    return r


def exit_times(runner, assets, script, work):
    """Median of EXIT_RUNS headless runs: from the trace's end line (written after the last frame) to the
    process's end, beside a whole `--version` run."""
    exits, versions = [], []
    for i in range(EXIT_RUNS):
        proc = subprocess.Popen([runner, "--headless", "--assets", assets, "--data-dir", os.path.join(work, "exit%d" % i),
                                 "--script", script, "--trace", "-"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        ended = None
        for line in proc.stdout:
            if b'"ev":"end"' in line:
                ended = time.monotonic()
        proc.wait()
        if ended is not None:
            exits.append(1000 * (time.monotonic() - ended))
        started = time.monotonic()
        subprocess.run([runner, "--version"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        versions.append(1000 * (time.monotonic() - started))
    return {"exit_ms": statistics.median(exits), "version_ms": statistics.median(versions)} if exits else {}


def big_screen(runner, assets, work):
    """CPU ms a frame of level 1 (the heaviest scene) headless with every frame drawn, at the design's
    960 x 1280 and at 1920 x 2560 (four times the pixels): 10 s of the level less a one-frame run of the
    same, median of SHORT_REPEATS, the two sizes alternating."""
    scripts = {}
    for name, text in (("long", "wait 10\n"), ("short", "frames 1\n")):
        scripts[name] = os.path.join(work, "big_%s.txt" % name)
        with open(scripts[name], "w") as f:
            f.write(text)
    level = ["--start-scene", "BabySpaScene", "--set-setting", "level=1", "--set-setting", "UserConsent=true",
             "--draw-every-frame"]
    per_frame = {"960x1280": [], "1920x2560": []}
    for i in range(SHORT_REPEATS):
        for size in per_frame:
            cpu = {}
            for name, script in scripts.items():
                print("real program: level 1 at %s (%s) ..." % (size, name), file=sys.stderr)
                data = os.path.join(work, "big_%s_%s_%d" % (size, name, i))
                r = measure([runner, "--headless", "--assets", assets, "--data-dir", data, "--script", script,
                             "--frame-size", size] + level)
                cpu[name] = r["cpu_s"]
            per_frame[size].append(1000 * (cpu["long"] - cpu["short"]) / 599)
    return {size: statistics.median(ms) for size, ms in per_frame.items()}


def frame_stats(path):
    """Median, 95th percentile and worst of the drawn frames' times (ms)."""
    try:
        ms = sorted(float(l.split()[0]) for l in open(path) if l.strip())
    except OSError:
        return {}
    if not ms:
        return {}
    stats = {"frames_drawn": len(ms), "frame_median_ms": statistics.median(ms),
             "frame_p95_ms": ms[min(len(ms) - 1, int(len(ms) * 0.95))], "frame_max_ms": ms[-1]}
    stats.update(frame_times.figures(frame_times.read(path)))
    return stats


def main():
    build, out = sys.argv[1], sys.argv[2]
    window_only = "--window-only" in sys.argv[3:]
    runner = os.path.join(build, "pebbletown")
    assets = os.path.join(build, "assets")
    work = tempfile.mkdtemp(prefix="pebble-real-")
    try:
        once, ten, thirty = scripts()
        paths = {}
        for name, text in (("once", once), ("ten", ten), ("thirty", thirty)):
            paths[name] = os.path.join(work, name + ".txt")
            with open(paths[name], "w") as f:
                f.write(text)

        def game(name, script, *extra, display=None):
            data = os.path.join(work, name)
            cmd = [runner, "--assets", assets, "--data-dir", data, *extra]
            if script:
                cmd += ["--script", script]
            if not display:
                cmd.insert(1, "--headless")
            print("real program: %s ..." % name, file=sys.stderr)
            return measure(cmd, env=dict(os.environ, DISPLAY=display) if display else None)

        runs = {}
        if not window_only:
            runs["version"] = measure([runner, "--version"])
            runs["playthrough_1"] = game("playthrough_1", paths["once"])
            runs["playthrough_10"] = game("playthrough_10", paths["ten"])
            runs["playthrough_30"] = game("playthrough_30", paths["thirty"])
            runs["playthrough_1_every_frame"] = game("playthrough_1_every_frame", paths["once"], "--draw-every-frame")
        if os.environ.get("REAL_PROGRAM_WINDOW") == "1" and shutil.which("Xvfb"):
            idle = os.path.join(work, "idle.txt")
            with open(idle, "w") as f:
                f.write("wait 10\n")
            consent = ("--set-setting", "UserConsent=true")
            server = XServer()
            try:
                def window(name, script, *extra):
                    times = os.path.join(work, name + ".frames")
                    before = server.cpu_s()
                    r = game(name, script, *extra, "--frame-times", times, display=server.display)
                    r["server_cpu_s"] = server.cpu_s() - before
                    r.update(frame_stats(times))
                    runs.setdefault(name, []).append(r)

                renderers = ("gpu", "auto")
                # The short runs three times over, alternating: a shared machine's load moves a lot.
                for _ in range(SHORT_REPEATS):
                    for scene, what in (("MainScene", "menu"), ("BabySpaScene", "level1")):
                        for renderer in renderers:
                            window("window_%s_10s_%s" % (what, renderer), idle, "--start-scene", scene, *consent,
                                   "--renderer", renderer)
                for renderer in renderers if "--no-demo" not in sys.argv[3:] else ():
                    window("window_demo_%s" % renderer, None, "--demo", "--renderer", renderer)
            finally:
                server.close()
            for name in [n for n in runs if n.startswith("window_")]:
                runs[name] = median_run(runs[name])
        # The simulated length of one play-through: its trace's last time.
        trace = subprocess.run([runner, "--headless", "--assets", assets, "--data-dir", os.path.join(work, "t"),
                                "--script", paths["once"], "--trace", "-"], capture_output=True, text=True).stdout
        last = [json.loads(l) for l in trace.splitlines() if l.strip()][-1]
        exits = exit_times(runner, assets, paths["once"], work) if not window_only else {}
        big = big_screen(runner, assets, work) if not window_only else {}
        with open(out, "w") as f:
            json.dump({"runs": runs, "simulated_s": last.get("t", 0), "repeats": REPEATS, "exit_ms": exits,
                       "big_screen_ms": big}, f, indent=1)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
