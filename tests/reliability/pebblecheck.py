"""Shared pieces of the reliability drivers: running pebbletown, reading its trace, and strict checks of
the files it leaves in its data dir (settings file, level photos).

Only the standard library: these run under /usr/bin/python3 in CI and by hand.
"""

import json
import os
import shutil
import subprocess
import sys
import time
import zlib

# The replay harness holds the PNG checker both suites use; the level table counts the levels.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "replay"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import levels_table  # noqa: E402
import run_replay  # noqa: E402

SETTINGS_FILE = "settings.txt"
SETTINGS_HEADER = "pebbletown-settings 1\n"
# The game's lock on its data dir, and the bad settings files it keeps aside (newest first).
LOCK_FILE = "pebbletown.lock"
CORRUPT_COPIES = [SETTINGS_FILE + ".corrupt"] + [SETTINGS_FILE + ".corrupt.%d" % n for n in range(1, 5)]
# The copy of the last settings file written, read when the file itself is damaged.
SETTINGS_BACKUP = SETTINGS_FILE + ".bak"
PHOTO_SIZE = (960, 1280)
LEVELS = levels_table.count()
PHOTOS = ["level%d.png" % n for n in range(1, LEVELS + 1)] + ["divaDoll.png"]
PLAY_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "levels", "play")


class CheckError(Exception):
    pass


# --- settings file -------------------------------------------------------------------------------

def parse_settings(data):
    """Values of a complete settings file (bytes), or raises CheckError naming what is wrong.

    The format: the header line, one KEY=VALUE line per key in sorted order, then
    "end COUNT CRC" where CRC is the CRC-32 (8 hex digits) of every byte before that line.
    """
    try:
        text = data.decode("ascii")
    except UnicodeDecodeError:
        raise CheckError("settings file is not ASCII")
    if not text.startswith(SETTINGS_HEADER):
        raise CheckError("settings file has no header line")
    if not text.endswith("\n"):
        raise CheckError("settings file does not end with a line end (truncated)")
    lines = text[len(SETTINGS_HEADER):-1].split("\n")
    end = lines[-1]
    values, keys = {}, []
    for line in lines[:-1]:
        if "=" not in line:
            raise CheckError("settings line without '=': %r" % line)
        key, value = line.split("=", 1)
        if key in values:
            raise CheckError("duplicate key %r" % key)
        values[key] = value
        keys.append(key)
    before_end = text[:len(text) - len(end) - 1]
    want = "end %d %08x" % (len(values), zlib.crc32(before_end.encode("ascii")) & 0xFFFFFFFF)
    if end != want:
        raise CheckError("settings end line %r, expected %r" % (end, want))
    if keys != sorted(keys):
        raise CheckError("settings keys not sorted")
    return values


def settings_text(values):
    """A well-formed settings file holding values (a dict of strings)."""
    body = SETTINGS_HEADER + "".join("%s=%s\n" % (k, values[k]) for k in sorted(values))
    return body + "end %d %08x\n" % (len(values), zlib.crc32(body.encode("ascii")) & 0xFFFFFFFF)


def stored_settings(data_dir):
    """The values in the data dir's settings file; {} when there is none; CheckError when it is bad."""
    path = os.path.join(data_dir, SETTINGS_FILE)
    if not os.path.exists(path):
        return {}
    with open(path, "rb") as f:
        return parse_settings(f.read())


def stored_level(data_dir):
    value = stored_settings(data_dir).get("level")
    return int(value) if value is not None else 0


# --- PNG -----------------------------------------------------------------------------------------

def check_png(data):
    """(width, height) of a complete PNG (bytes); raises CheckError saying what is wrong."""
    try:
        return run_replay.check_png(data)
    except ValueError as e:
        raise CheckError(str(e))


def check_photo(path):
    with open(path, "rb") as f:
        data = f.read()
    size = check_png(data)
    if size != PHOTO_SIZE:
        raise CheckError("%s is %dx%d, expected %dx%d" % (os.path.basename(path), *size, *PHOTO_SIZE))
    return data


def photo_bytes(data_dir):
    """name -> bytes of every level photo in the data dir."""
    out = {}
    for name in PHOTOS:
        path = os.path.join(data_dir, name)
        if os.path.exists(path):
            with open(path, "rb") as f:
                out[name] = f.read()
    return out


def temp_files(data_dir):
    """Names in the data dir that are neither the settings file nor photos nor kept-aside files."""
    known = set(PHOTOS) | {SETTINGS_FILE, SETTINGS_BACKUP, LOCK_FILE} | set(CORRUPT_COPIES)
    return sorted(n for n in os.listdir(data_dir) if n not in known)


# --- scripts, runs, traces -----------------------------------------------------------------------

def level_script(level):
    """The script that plays level from the selection to its photo wall and back to the selection."""
    with open(os.path.join(PLAY_DIR, "level%d.txt" % level), encoding="utf-8") as f:
        level = f.read()
    with open(os.path.join(PLAY_DIR, "level_end.txt"), encoding="utf-8") as f:
        return level + f.read()


def parse_trace(text):
    """Trace events of a run; a last line cut off by a kill is dropped, any other bad line raises."""
    lines = text.split("\n")
    events = []
    for n, line in enumerate(lines, 1):
        if not line:
            continue
        try:
            events.append(json.loads(line))
        except ValueError:
            if n == len(lines):  # the unfinished last line of a killed run
                break
            raise CheckError("trace line %d is not JSON: %s" % (n, line[:200]))
    return events


def logs(events):
    return [e.get("text", "") for e in events if e.get("ev") == "log"]


def run_game(runner, assets, data_dir, script, extra=(), timeout=600, work=None):
    """Runs pebbletown headless to its end; returns (exit status, trace events, stderr text). The
    script and trace files go to work, by default the folder that holds the data dir."""
    work = work or os.path.dirname(os.path.abspath(data_dir))
    script_path = os.path.join(work, "script.txt")
    trace_path = os.path.join(work, "trace.jsonl")
    with open(script_path, "w", encoding="utf-8") as f:
        f.write(script)
    cmd = [runner, "--headless", "--assets", assets, "--data-dir", data_dir, "--script", script_path,
           "--trace", trace_path] + list(extra)
    proc = subprocess.run(cmd, cwd=work, capture_output=True, text=True, errors="replace", timeout=timeout)
    with open(trace_path, encoding="utf-8", errors="replace") as f:
        events = parse_trace(f.read())
    return proc.returncode, events, proc.stderr


def linked_copy(src, dst):
    """A copy of the asset tree whose files are hard links: cheap, and a file replaced in the copy
    (unlink + write) leaves the original alone."""
    def link(a, b):
        try:
            os.link(a, b)
        except OSError:
            shutil.copy2(a, b)
    shutil.copytree(src, dst, copy_function=link)


def choose_seed(given):
    """The seed given, else $RELIABILITY_SEED, else a new one from the clock."""
    if given is not None:
        return given
    if os.environ.get("RELIABILITY_SEED"):
        return int(os.environ["RELIABILITY_SEED"])
    return int(time.time() * 1000) % (1 << 31)
