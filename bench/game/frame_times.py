#!/usr/bin/python3
"""Figures of a --frame-times file: the distribution of every drawn frame, and the frames around each
scene switch.

Usage: frame_times.py FILE [--json] [--slow MS]

--slow MS lists every frame over MS ms: its number among the drawn frames, the scene it is in and how
many frames into it, its tick and drawing (the rest is events and presenting) and its start on the steady
clock, to find its samples in a `perf record -k CLOCK_MONOTONIC` of the same run.

A switch's cost is the worst of the first ENTRY_FRAMES drawn frames of the scene it entered (its first
frame makes the scene; the next ones upload what it shows first). Each switch counts as the entry into
the new scene and as leaving the scene before it.
"""

import json
import statistics
import sys

ENTRY_FRAMES = 4


def read(path, detail=False):
    """(ms, scene entered or "") a drawn frame; with detail, a third item: its key=value words as floats."""
    frames = []
    for line in open(path):
        parts = line.split()
        if not parts:
            continue
        scene = parts[1] if len(parts) > 1 and "=" not in parts[1] else ""
        if detail:
            words = dict(w.split("=", 1) for w in parts[1:] if "=" in w)
            frames.append((float(parts[0]), scene, {k: float(v) for k, v in words.items()}))
        else:
            frames.append((float(parts[0]), scene))
    return frames


def slow_frames(frames, over_ms):
    """The frames over over_ms: (number, ms, scene, frames into the scene, detail)."""
    out, scene, into = [], "", 0
    for i, (ms, entered, detail) in enumerate(frames):
        if entered:
            scene, into = entered, 0
        if ms > over_ms:
            out.append((i, ms, scene, into, detail))
        into += 1
    return out


def figures(frames):
    ms = sorted(m for m, _ in frames)
    if not ms:
        return {}
    out = {"frames": len(ms), "median_ms": statistics.median(ms),
           "p99_ms": ms[min(len(ms) - 1, int(len(ms) * 0.99))], "worst_ms": ms[-1],
           "share_within_8_3_ms": sum(1 for m in ms if m <= 8.3) / len(ms)}
    entries, leaving = {}, {}
    previous = None
    for i, (_, scene) in enumerate(frames):
        if not scene:
            continue
        worst = max(m for m, _ in frames[i:i + ENTRY_FRAMES])
        entries.setdefault(scene, []).append(worst)
        if previous:
            leaving.setdefault(previous, []).append(worst)
        previous = scene
    out["enter_worst_ms"] = {s: max(v) for s, v in entries.items()}
    out["leave_worst_ms"] = {s: max(v) for s, v in leaving.items()}
    return out


def main():
    if "--slow" in sys.argv[2:]:
        over = float(sys.argv[sys.argv.index("--slow") + 1])
        for i, ms, scene, into, d in slow_frames(read(sys.argv[1], detail=True), over):
            print("%6d %7.2f ms  %-22s +%-5d tick %6.2f  draw %6.2f  start %.6f"
                  % (i, ms, scene, into, d.get("tick", 0), d.get("draw", 0), d.get("start", 0)))
        return
    f = figures(read(sys.argv[1]))
    if "--json" in sys.argv[2:]:
        print(json.dumps(f, indent=1))
        return
    print("%d frames: median %.2f ms, p99 %.2f ms, worst %.2f ms, %.1f %% within 8.3 ms"
          % (f["frames"], f["median_ms"], f["p99_ms"], f["worst_ms"], 100 * f["share_within_8_3_ms"]))
    for s in f["enter_worst_ms"]:
        print("  %-22s enter %6.2f ms  leave %6s" % (s, f["enter_worst_ms"][s],
                                                     "%.2f" % f["leave_worst_ms"][s] if s in f["leave_worst_ms"] else "-"))


if __name__ == "__main__":
    main()
