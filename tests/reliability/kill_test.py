#!/usr/bin/python3
"""Kills pebbletown with SIGKILL at random moments while it raises the stored progress and saves level
photos, and checks what it leaves on disk after every kill.

Usage: kill_test.py --runner PEBBLETOWN --assets DIR [--kills N] [--seed S] [--keep]

All runs share one data dir. Each run starts at the selection and plays, from the stored progress on,
every level to its photo wall (the last level last); a run that gets through the last level ends a
cycle, and the driver then deletes the settings file so the next cycle raises the progress again (the photos stay, so
later cycles overwrite them). A kill comes at a random moment of the run, or a moment after the trace
shows a progress value being stored or a photo about to be written, since those writes take only a few
milliseconds of a run. After each run:
  - the settings file parses (header, sorted lines, count and CRC-32) and its "level" is the last value
    the run flushed or the one it was flushing, never less than before the run;
  - the next run's selection reads that same value, and the game has removed the temporary files
    that interrupted writes left in the data dir;
  - every photo is the bytes it had before the run or a complete 960x1280 PNG (every chunk and its
    CRC, pixel data inflating to the full image), and no photo disappears;
  - a run that was not killed exited 0 and left the stored progress at the level count and the photos
    of the levels it played.
"""

import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import pebblecheck as pc

# Log lines the game writes just before it saves a level photo.
PHOTO_LOGS = ("File alreay exist deleting previous first", "File doest not exist at path......creating it...")
MODES = ("any", "settings", "photo", "none")


class Run:
    """One pebbletown process whose trace (on a pipe) is read as it is written."""

    def __init__(self, cmd, stderr_path, trigger, count):
        self.lines, self.count, self.trigger = [], count, trigger
        self.hit = threading.Event()
        self.stderr = open(stderr_path, "w")
        self.proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=self.stderr)
        self.reader = threading.Thread(target=self._read)
        self.reader.start()

    def _read(self):
        seen = 0
        for raw in self.proc.stdout:
            line = raw.decode("utf-8", "replace")
            self.lines.append(line)
            if self.trigger and self.trigger(line):
                seen += 1
                if seen == self.count:
                    self.hit.set()
        self.hit.set()  # end of output: stop waiting

    def finish(self, kill):
        if kill and self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGKILL)
        status = self.proc.wait()
        self.reader.join()
        self.stderr.close()
        return status


def is_level_set(line):
    return '"ev":"setting"' in line and '"key":"level"' in line and '"op":"set"' in line


def is_photo_log(line):
    return '"ev":"log"' in line and any(text in line for text in PHOTO_LOGS)


def level_values(events):
    """(last flushed "level", value being flushed after it or None) from a run's trace."""
    flushed, pending = None, None
    for e in events:
        if e.get("ev") == "setting" and e.get("key") == "level":
            if e.get("op") == "set":
                pending = e.get("value")
            elif e.get("op") == "flush":
                flushed, pending = e.get("value"), None
    return flushed, pending


class KillTest:
    def __init__(self, args, rng, work):
        self.args, self.rng = args, rng
        self.data = os.path.join(work, "data")
        self.work = work
        os.makedirs(self.data)
        self.seconds_per_level = 0.5  # wall time, learnt from runs that were not killed
        self.leftovers = []  # temporary files the last kill left
        self.stats = {m: 0 for m in MODES}
        self.stats.update({"cycles": 0, "cut settings": 0, "cut photos": 0})

    def one_run(self, number):
        before_level = pc.stored_level(self.data)
        before_photos = pc.photo_bytes(self.data)
        first = max(before_level, 1)
        levels = list(range(first, pc.LEVELS + 1)) if first < pc.LEVELS else [pc.LEVELS]
        script = "wait 0.5\n" + "".join(pc.level_script(n) for n in levels)
        script_path = os.path.join(self.work, "script.txt")
        with open(script_path, "w", encoding="utf-8") as f:
            f.write(script)

        # Most runs are killed; one in eight plays on to its end, so that cycles complete and later
        # photos replace earlier ones.
        mode = "none" if self.rng.random() < 0.125 else self.rng.choice(MODES[:3])
        raising = [n for n in levels if n < pc.LEVELS]
        if mode == "settings" and not raising:
            mode = "photo"
        trigger, count = None, 0
        if mode == "settings":
            trigger, count, delay = is_level_set, self.rng.randint(1, len(raising) + (before_level == 0)), \
                self.rng.uniform(0, 0.004)
        elif mode == "photo":
            trigger, count, delay = is_photo_log, self.rng.randint(1, len(levels)), self.rng.uniform(0, 0.07)
        self.stats[mode] += 1

        cmd = [self.args.runner, "--headless", "--assets", self.args.assets, "--data-dir", self.data,
               "--start-scene", "SelectionScene", "--script", script_path, "--trace", "-",
               "--seed", str(self.rng.randint(1, 1 << 30))]
        started = time.monotonic()
        run = Run(cmd, os.path.join(self.work, "stderr.txt"), trigger, count)
        if trigger:
            run.hit.wait(timeout=self.args.timeout)
            time.sleep(delay)
        elif mode == "any":
            try:
                run.proc.wait(timeout=self.rng.uniform(0, self.seconds_per_level * len(levels)))
            except subprocess.TimeoutExpired:
                pass
        status = run.finish(kill=mode != "none")
        wall = time.monotonic() - started
        what = "run %d (%s, levels %d-%d, status %d)" % (number, mode, levels[0], levels[-1], status)

        if status not in (0, -signal.SIGKILL):
            with open(os.path.join(self.work, "stderr.txt"), errors="replace") as f:
                raise pc.CheckError("%s: the runner failed; stderr:\n%s" % (what, f.read()[-3000:]))
        events = pc.parse_trace("".join(run.lines))
        self.check(what, events, before_level, before_photos)
        # The game clears the temporary files of interrupted writes when it opens its data dir, which
        # comes before the first trace line.
        stale = set(self.leftovers) & set(pc.temp_files(self.data)) if events else set()
        if stale:
            raise pc.CheckError("%s: temporary files of an earlier kill are still there: %s" %
                                (what, ", ".join(sorted(stale))))
        self.leftovers = pc.temp_files(self.data)
        for name in self.leftovers:  # how often a kill came in the middle of a write
            self.stats["cut settings" if name.startswith(pc.SETTINGS_FILE) else "cut photos"] += 1
        if status == 0:
            self.finished(what, events, levels, wall)
        return status

    def check(self, what, events, before_level, before_photos):
        errors = [e for e in events if e.get("ev") == "error"]
        if errors:
            raise pc.CheckError("%s: error event %s" % (what, errors[0]))
        for text in pc.logs(events):
            if text.startswith("Settings:") or text.startswith("cannot load picture"):
                raise pc.CheckError("%s: the game found a bad file: %s" % (what, text))
        read = [t for t in pc.logs(events) if t.startswith("Current Level Value is : ")]
        if read and read[0] != "Current Level Value is : %d" % max(before_level, 1):
            raise pc.CheckError("%s: the selection read %r, the file held %d" % (what, read[0], before_level))

        try:
            stored = pc.stored_level(self.data)
        except pc.CheckError as e:
            raise pc.CheckError("%s: %s" % (what, e))
        flushed, pending = level_values(events)
        allowed = {before_level if flushed is None else flushed}
        if pending is not None:
            allowed.add(pending)
        if stored not in allowed or stored < before_level:
            raise pc.CheckError("%s: stored level %d, expected one of %s (before the run: %d)" %
                                (what, stored, sorted(allowed), before_level))

        written = {e.get("path") for e in events if e.get("ev") == "file" and e.get("op") == "write"}
        for name in pc.PHOTOS:
            path = os.path.join(self.data, name)
            old = before_photos.get(name)
            if not os.path.exists(path):
                if old is not None or name in written:
                    raise pc.CheckError("%s: %s is missing" % (what, name))
                continue
            with open(path, "rb") as f:
                now = f.read()
            if now != old:
                try:
                    pc.check_photo(path)
                except pc.CheckError as e:
                    raise pc.CheckError("%s: %s is neither the old nor a complete new picture: %s" %
                                        (what, name, e))

    def finished(self, what, events, levels, wall):
        if pc.stored_level(self.data) != pc.LEVELS:
            raise pc.CheckError("%s: finished with stored level %d" % (what, pc.stored_level(self.data)))
        played = ["level%d.png" % n for n in levels] + (["divaDoll.png"] if 5 in levels else [])
        missing = [n for n in played if not os.path.exists(os.path.join(self.data, n))]
        if missing:
            raise pc.CheckError("%s: finished without %s" % (what, ", ".join(missing)))
        self.seconds_per_level = 0.5 * self.seconds_per_level + 0.5 * wall / len(levels)
        self.stats["cycles"] += 1
        os.remove(os.path.join(self.data, pc.SETTINGS_FILE))  # a new cycle raises the progress again


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--runner", required=True)
    p.add_argument("--assets", required=True)
    p.add_argument("--kills", type=int, default=50, help="runs to kill")
    p.add_argument("--seed", type=int, default=None, help="default: new from the time")
    p.add_argument("--timeout", type=int, default=600, help="seconds one run may take")
    p.add_argument("--keep", action="store_true", help="keep the work dir")
    args = p.parse_args()
    seed = pc.choose_seed(args.seed)
    print("kill test seed %d (again: --seed %d)" % (seed, seed), flush=True)
    rng = random.Random(seed)
    work = tempfile.mkdtemp(prefix="kill-test-")
    test = KillTest(args, rng, work)
    ok = False
    try:
        kills, number = 0, 0
        while kills < args.kills:
            number += 1
            if test.one_run(number) == -signal.SIGKILL:
                kills += 1
                if kills % 10 == 0:
                    print("  %d kills, stored level %d" % (kills, pc.stored_level(test.data)), flush=True)
        ok = True
    except pc.CheckError as e:
        print("FAILED (seed %d, work dir %s): %s" % (seed, work, e))
    finally:
        s = test.stats
        print("kill moments: %d random, %d while storing progress, %d while saving a photo; %d runs "
              "left alone; %d cycles finished; %d kills cut a photo write, %d a settings write" %
              (s["any"], s["settings"], s["photo"], s["none"], s["cycles"], s["cut photos"], s["cut settings"]))
        if ok and not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
