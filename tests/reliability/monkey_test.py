#!/usr/bin/python3
"""A seeded monkey over every scene class: each scene is started with --start-scene and given its share
of random touches, drags, back keys and pauses, after a random script that also loses the graphics
context now and then. Every run must exit 0 with a trace ending in `end`, no
`error` event and no sanitizer report; afterwards the settings file parses, the stored progress and
consent are still there, and every level photo is a complete PNG.

Usage: monkey_test.py --runner PEBBLETOWN --assets DIR [--events N] [--seed S] [--scenes A,B,...]
"""

import argparse
import os
import random
import re
import shutil
import sys
import tempfile

import pebblecheck as pc

SCENE_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shell", "SceneTable.cpp")
STORED = {"level": str(pc.LEVELS), "UserConsent": "true"}
SANITIZER_REPORT = re.compile(r"ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:")


def scene_classes():
    """The class names of the game's scene table, in its order."""
    with open(SCENE_TABLE, encoding="utf-8") as f:
        names = re.findall(r'^\s*\{"(\w+)",', f.read(), re.MULTILINE)
    if not names:
        raise SystemExit("no scene classes found in %s" % SCENE_TABLE)
    return names


def prelude(rng, commands):
    """A random script played before the runner's monkey: taps and drags anywhere, back keys, trips to
    the background and lost graphics contexts, which the monkey itself does not make."""
    def point():
        return "%.1f %.1f" % (rng.uniform(0, 960), rng.uniform(0, 1280))
    lines = []
    for _ in range(commands):
        kind = rng.random()
        if kind < 0.45:
            lines.append("tap " + point())
        elif kind < 0.75:
            lines.append("drag %s %s %d %.2f" % (point(), point(), rng.randint(1, 12), rng.uniform(0.05, 0.8)))
        elif kind < 0.82:
            lines.append("lose-context")
        elif kind < 0.88:
            lines += ["pause", "wait %.2f" % rng.uniform(0, 2), "resume"]
        elif kind < 0.91:
            lines.append("back")
        else:
            lines.append("wait %.2f" % rng.uniform(0, 1.5))
    return "\n".join(lines) + "\n"


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--runner", required=True)
    p.add_argument("--assets", required=True)
    p.add_argument("--events", type=int, default=20000, help="events in all, shared out over the scenes")
    p.add_argument("--seed", type=int, default=None)
    p.add_argument("--scenes", default=None, help="comma-separated classes (default: every scene)")
    args = p.parse_args()
    seed = pc.choose_seed(args.seed)
    scenes = args.scenes.split(",") if args.scenes else scene_classes()
    share = max(1, args.events // len(scenes))
    print("monkey seed %d, %d events in each of %d scenes (again: --seed %d)" % (seed, share, len(scenes), seed),
          flush=True)

    work = tempfile.mkdtemp(prefix="monkey-test-")
    data = os.path.join(work, "data")
    os.makedirs(data)
    failures = []
    for i, scene in enumerate(scenes):
        scene_seed = seed + i
        extra = ["--start-scene", scene, "--monkey", str(share), "--monkey-seed", str(scene_seed),
                 "--seed", str(scene_seed)] + ["--set-setting=%s=%s" % kv for kv in STORED.items()]
        what = "%s with --monkey-seed %d" % (scene, scene_seed)
        script = prelude(random.Random(scene_seed), max(10, share // 20))
        status, events, stderr = pc.run_game(args.runner, args.assets, data, script, extra, timeout=1800)
        problem = None
        report = SANITIZER_REPORT.search(stderr)
        if status != 0:
            problem = "exit %d" % status
        elif report:
            problem = "sanitizer report"
        elif not events or events[-1] != {"t": events[-1].get("t"), "ev": "end", "status": 0}:
            problem = "trace does not end with a clean end line"
        elif any(e.get("ev") == "error" for e in events):
            problem = "error event: %s" % next(e for e in events if e.get("ev") == "error")
        else:
            try:
                stored = pc.stored_settings(data)
                if {k: stored.get(k) for k in STORED} != STORED:
                    problem = "stored settings became %s" % stored
                for name in pc.PHOTOS:
                    if os.path.exists(os.path.join(data, name)):
                        pc.check_photo(os.path.join(data, name))
            except pc.CheckError as e:
                problem = str(e)
        if problem:
            tail = stderr[report.start():][:4000] if report else stderr[-3000:]
            failures.append("%s: %s\n%s" % (what, problem, tail))
            print("BAD %s: %s" % (what, problem), flush=True)
        else:
            print("ok  %s: %d trace lines" % (what, len(events)), flush=True)
    for f in failures:
        print("FAILED " + f)
    if failures:
        print("work dir kept: %s" % work)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
