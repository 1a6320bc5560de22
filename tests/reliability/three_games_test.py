#!/usr/bin/python3
"""Three games started at the same moment on one fresh data dir, each finishing level 1 and taking its
photo, held open long enough that all three use the folder at once. Exactly one may own the folder:
the other two must say they are readers, keep their settings in memory and put their photos in a folder
of their own run. Afterwards the folder holds the owner's settings (progress raised once, a valid file
that a later game reads back), one valid level1.png written once, and no temporary files. The owner
exits 0; each reader plays to its end and exits 1 saying its progress was not written, as a game that
only reads its data folder does (or, started after the owner stored level 2, finds nothing of its own to
keep and exits 0).

Usage: three_games_test.py --runner PEBBLETOWN --assets DIR
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

import pebblecheck as pc

GAMES = 3
# The folder starts with consent given at level 1 (a reader could not store --set-setting values, and
# refuses to play on them).
SEEDED = {"UserConsent": "true", "level": "1"}
ARGS = ["--start-scene", "BabySpaScene"]
# Frames of simulated time run fast headless; this many seconds before the next button keeps each game
# open for about a second of wall time, long after the others have taken or been refused the lock.
HOLD_SECONDS = 10000
BUSY = "another game is running on"
UNSTORED = "the progress could not be written at exit"
NEXT = 'tap "others/next.png"'


def level1_script():
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "replay", "care", "baby_spa.txt"),
              encoding="utf-8") as f:
        lines = [line for line in f.read().split("\n") if not line.lstrip().startswith(("#", "screenshot"))]
    if lines.count(NEXT) != 1:
        raise pc.CheckError("level 1 script has no single %r line" % NEXT)
    at = lines.index(NEXT)
    return "\n".join(lines[:at] + ["wait %d" % HOLD_SECONDS] + lines[at:]) + "\n"


def start(runner, assets, data_dir, work, script):
    os.makedirs(os.path.join(work, "tmp"))
    script_path = os.path.join(work, "script.txt")
    with open(script_path, "w", encoding="utf-8") as f:
        f.write(script)
    cmd = [runner, "--headless", "--assets", assets, "--data-dir", data_dir, "--script", script_path,
           "--trace", os.path.join(work, "trace.jsonl")] + ARGS
    # Each game's own temporary folder, to see where a reader's photo went and that it is cleaned up.
    env = dict(os.environ, TMPDIR=os.path.join(work, "tmp"))
    with open(os.path.join(work, "stderr.txt"), "wb") as err:
        return subprocess.Popen(cmd, cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=err)


def check(args, root):
    data = os.path.join(root, "data")
    os.makedirs(data)
    with open(os.path.join(data, pc.SETTINGS_FILE), "w", encoding="ascii") as f:
        f.write(pc.settings_text(SEEDED))
    script = level1_script()
    works = [os.path.join(root, "game%d" % n) for n in range(GAMES)]
    procs = [start(args.runner, args.assets, data, w, script) for w in works]
    games = []
    for n, (proc, work) in enumerate(zip(procs, works)):
        try:
            proc.wait(timeout=120)
        except subprocess.TimeoutExpired:
            for p in procs:
                p.kill()
            raise pc.CheckError("game %d did not end within 120 s" % n)
        with open(os.path.join(work, "stderr.txt"), encoding="utf-8", errors="replace") as f:
            stderr = f.read()
        with open(os.path.join(work, "trace.jsonl"), encoding="utf-8", errors="replace") as f:
            games.append((proc.returncode, stderr, pc.parse_trace(f.read())))

    readers = [n for n, (_, _, ev) in enumerate(games) if any(BUSY in text for text in pc.logs(ev))]
    owners = [n for n in range(GAMES) if n not in readers]
    # A reader refused for another reason than a running owner would mean the games did not overlap.
    if len(owners) != 1:
        raise pc.CheckError("%d games owned the folder (games %s), expected exactly one" % (len(owners), owners))
    owner = owners[0]
    print("game %d owned the folder; games %s were readers" % (owner, readers))

    for n, (status, stderr, ev) in enumerate(games):
        raised = [e.get("value") for e in ev
                  if e.get("ev") == "setting" and e.get("op") == "set" and e.get("key") == "level"]
        flushed = {e["key"]: e["value"] for e in ev if e.get("ev") == "setting" and e.get("op") == "flush"}
        # A reader that started after the owner had already stored level 2 finds its level open and has
        # nothing of its own to keep: it ends as a game with nothing unsaved does. Any other reader plays
        # to its end, and its exit status says that its progress was not stored.
        late_reader = n != owner and raised == [] and flushed.get("level") == 2
        if n == owner or late_reader:
            want = (0, None)
        else:
            want = (1, UNSTORED)
        if status != want[0] or (want[1] and want[1] not in stderr):
            raise pc.CheckError("game %d exited %d, expected %d%s: %s" % (
                n, status, want[0], " saying %r" % want[1] if want[1] else "", stderr[-2000:]))
        errors = [e for e in ev if e.get("ev") == "error" and e.get("text") != UNSTORED]
        if errors:
            raise pc.CheckError("game %d failed: %s" % (n, errors))
        files = [(e.get("op"), e.get("path")) for e in ev if e.get("ev") == "file"]
        if raised != ([] if late_reader else [2]):
            raise pc.CheckError("game %d raised its level %s, expected once to 2" % (n, raised))
        if n == owner and files != [("write", "level1.png")]:
            raise pc.CheckError("the owner's writes in the folder were %s, expected one level1.png" % files)
        if n != owner and files:
            raise pc.CheckError("reader game %d wrote into the shared folder: %s" % (n, files))
        if not any(e.get("ev") == "scene" and e.get("class") == "PopUp" for e in ev):
            raise pc.CheckError("game %d never reached the popup after its photo" % n)
        left = os.listdir(os.path.join(works[n], "tmp"))
        if left:
            raise pc.CheckError("game %d left %s in its temporary folder" % (n, left))

    pc.check_photo(os.path.join(data, "level1.png"))
    if pc.temp_files(data):
        raise pc.CheckError("temporary files left in the folder: %s" % pc.temp_files(data))
    stored = pc.stored_settings(data)
    if stored.get("level") != "2" or stored.get("UserConsent") != "true":
        raise pc.CheckError("stored settings %s, expected level=2 and UserConsent=true" % stored)

    # A later game alone on the folder owns it and reads those settings back as they are.
    with open(os.path.join(data, pc.SETTINGS_FILE), "rb") as f:
        before = f.read()
    status, ev, err = pc.run_game(args.runner, args.assets, data, "quit\n", timeout=60,
                                  work=tempfile.mkdtemp(dir=root))
    if status != 0:
        raise pc.CheckError("the later game exited %d: %s" % (status, err[-2000:]))
    notes = [t for t in pc.logs(ev) if t.startswith(("Files:", "Settings:"))]
    if notes:
        raise pc.CheckError("the later game complained about the folder: %s" % notes)
    flushed = {e["key"]: e["value"] for e in ev if e.get("ev") == "setting" and e.get("op") == "flush"}
    if flushed.get("level") != 2:
        raise pc.CheckError("the later game read back %s, expected level 2" % flushed)
    with open(os.path.join(data, pc.SETTINGS_FILE), "rb") as f:
        if f.read() != before:
            raise pc.CheckError("the later game changed the settings it only read")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runner", required=True)
    parser.add_argument("--assets", required=True)
    args = parser.parse_args()
    args.runner, args.assets = os.path.abspath(args.runner), os.path.abspath(args.assets)
    root = tempfile.mkdtemp(prefix="pebble-three-games-")
    try:
        check(args, root)
    except pc.CheckError as e:
        print("FAIL: %s (files kept in %s)" % (e, root))
        return 1
    shutil.rmtree(root)
    print("three games at once: one owner, two readers, one photo, settings kept")
    return 0


if __name__ == "__main__":
    sys.exit(main())
