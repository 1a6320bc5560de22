#!/usr/bin/python3
"""Starts pebbletown on damaged files and checks that it copes: it starts, names the bad file in a log
line, stays playable (reaches the selection and a level and comes back), exits 0 and keeps the stored
progress.

Usage:
  damage_test.py --runner PEBBLETOWN --assets DIR settings
      every case of the settings table: empty, garbage, truncated, oversized, bit rot, ...
  damage_test.py --runner PEBBLETOWN --assets DIR assets [--per-kind N | --all] [--damage KIND] [--seed S]
      asset files replaced one at a time (in a linked copy of the pack) by garbage, nothing, their own
      first half, or (pictures) a well-formed picture of too many pixels: N files of each kind (picture, atlas texture, atlas description, particle
      description, particle texture, sound, music), or every file of the pack in turn with --all.

A file that the short play path loads must be named in a log line of the run; with --all, a file that
path never loads only has to leave the game playable.
"""

import argparse
import fcntl
import json
import os
import plistlib
import random
import shutil
import stat
import struct
import sys
import tempfile
import zlib

import pebblecheck as pc

STORED = {"level": str(pc.LEVELS), "UserConsent": "true"}

# From the launch (consent stored, so the consent screen passes through) to the selection.
TO_SELECTION = """wait 0.5
expect-scene MainScene
tap "main screen/play.png"
expect-scene SelectionScene
wait 0.5
"""
BACK_HOME = """wait 0.5
dump
tap "others/home.png"
expect-scene SelectionScene
wait 0.5
quit
"""


def probe_script(level):
    """Opens the level from the selection and plays its first steps: the lines of its play script up
    to the first wait after a touch (levels 7 to 9 are all touches and play to their last step)."""
    lines, touched = [], False
    for line in pc.level_script(level).splitlines():
        if line.startswith("#"):
            continue
        lines.append(line)
        word = line.split(" ", 1)[0]
        if word in ("drag", "tap", "down", "move", "up") and len(lines) > 2:
            touched = True
        elif word == "wait" and touched:
            break
        elif word == "tap" and line.startswith('tap "others/next.png"'):
            lines.pop()  # the probe stops before the photo
            break
    return TO_SELECTION + "\n".join(lines) + "\n" + BACK_HOME


def fresh_data(work, name, settings=None):
    data = os.path.join(work, name, "data")
    os.makedirs(data)
    if settings is not None:
        with open(os.path.join(data, pc.SETTINGS_FILE), "wb") as f:
            f.write(settings)
    return data


def check_run(what, status, events, stderr, failures):
    if status != 0:
        failures.append("%s: exit %d; stderr:\n%s" % (what, status, stderr[-2000:]))
        return False
    if not events or events[-1].get("ev") != "end":
        failures.append("%s: the trace does not end with an end line" % what)
        return False
    errors = [e for e in events if e.get("ev") == "error"]
    if errors:
        failures.append("%s: %s" % (what, json.dumps(errors[0])))
        return False
    return True


# --- settings files ------------------------------------------------------------------------------

def settings_cases():
    """(name, file bytes, a function making the file, or None for a directory, outcome). Outcomes:
    "good" (read as it is, no log line), "hand-edited" (its values used, a warning names the file),
    "bad level" (the level reads as the default, the consent stays, the file is kept aside when it is
    replaced), "bad" (defaults, a log line, the file kept aside unchanged)."""
    good = pc.settings_text({"UserConsent": "true", "level": "7"}).encode()
    end = good.rindex(b"end ")
    more = {"UserConsent": "true", "level": "7"}
    more.update(("futureKey%05d" % i, str(i)) for i in range(4000))  # > 64 KiB
    rng = random.Random(7)
    return [
        ("empty file", b"", "bad"),
        ("random bytes", bytes(rng.randrange(256) for _ in range(700)), "bad"),
        ("NUL bytes", b"\0" * 4096, "bad"),
        ("plain text", b"level=7\nUserConsent=true\n", "bad"),
        ("cut in the header", good[:9], "bad"),
        ("cut after the last key line", good[:end], "bad"),
        ("cut in the end line", good[:-4], "bad"),
        ("wrong checksum", good[:-3] + (b"000\n" if not good.endswith(b"000\n") else b"111\n"), "hand-edited"),
        ("value changed after writing", good.replace(b"level=7", b"level=9"), "hand-edited"),
        ("value out of range", pc.settings_text({"UserConsent": "true", "level": "99999999999"}).encode(),
         "bad level"),
        ("level that is not a number", pc.settings_text({"UserConsent": "true", "level": "seven"}).encode(),
         "bad level"),
        ("newer format", good.replace(b"pebbletown-settings 1", b"pebbletown-settings 2"), "bad"),
        ("text after the end line", good + b"level=8\n", "bad"),
        ("oversized well-formed file", pc.settings_text(more).encode(), "bad"),
        ("oversized garbage", bytes(rng.randrange(256) for _ in range(1 << 16)) * 40, "bad"),
        ("a directory in its place", None, "bad"),
        ("a FIFO in its place", os.mkfifo, "bad"),
        ("a link to /dev/zero in its place", lambda path: os.symlink("/dev/zero", path), "bad"),
        ("keys the game does not know", pc.settings_text({"UserConsent": "true", "level": "7",
                                                           "zzFuture": "5"}).encode(), "good"),
        ("unknown key with a text value", pc.settings_text({"UserConsent": "true", "level": "7",
                                                             "zzFuture": "a later game's note"}).encode(), "good"),
    ]


# A bad file: the consent popup comes back, then the first level is the open one.
BAD_SETTINGS_SCRIPT = """wait 0.6
expect-scene GDPRScene
tap "GDPRView/i_agree.png"
expect-scene MainScene
wait 0.5
tap "main screen/play.png"
expect-scene SelectionScene
wait 0.5
tap "selection/1.png"
expect-scene BabySpaScene
""" + BACK_HOME
GOOD_SETTINGS_SCRIPT = TO_SELECTION + """tap "selection/7.png"
expect-scene RoomCleaningScene
""" + BACK_HOME
# The consent kept, the level lost: the first level is the open one.
BAD_LEVEL_SCRIPT = TO_SELECTION + """tap "selection/1.png"
expect-scene BabySpaScene
""" + BACK_HOME
OUTCOMES = {  # outcome: (script, the values stored afterwards)
    "good": (GOOD_SETTINGS_SCRIPT, {"level": "7", "UserConsent": "true"}),
    "hand-edited": (GOOD_SETTINGS_SCRIPT, None),  # what the file said
    "bad level": (BAD_LEVEL_SCRIPT, {"level": "1", "UserConsent": "true"}),
    "bad": (BAD_SETTINGS_SCRIPT, {"level": "1", "UserConsent": "true"}),
}


def same_file(path, content):
    """Whether path still is what the case put there."""
    if content is None:
        return os.path.isdir(os.path.join(path, "inside"))
    if content is os.mkfifo:
        return stat.S_ISFIFO(os.lstat(path).st_mode) if os.path.lexists(path) else False
    if callable(content):
        return os.path.islink(path) and os.readlink(path) == "/dev/zero"
    return os.path.isfile(path) and read_bytes(path) == content


def settings_case(args, work, name, content, outcome, failures):
    what = "settings file: %s" % name
    data = fresh_data(work, "settings-%s" % name.replace(" ", "-").replace("/", ""))
    path = os.path.join(data, pc.SETTINGS_FILE)
    if content is None:
        os.makedirs(os.path.join(path, "inside"))
    elif callable(content):
        content(path)
    else:
        with open(path, "wb") as f:
            f.write(content)
    script, want = OUTCOMES[outcome]
    if want is None:
        want = settings_values(content)
    # A special file must not hold the start up: the run is timed out well before the driver's limit.
    status, events, stderr = pc.run_game(args.runner, args.assets, data, script, timeout=120)
    if not check_run(what, status, events, stderr, failures):
        return
    named = [t for t in pc.logs(events) + stderr.splitlines() if pc.SETTINGS_FILE in t]
    try:
        # A hand-edited file nothing changed stays as it was; anything written is complete.
        unchanged = outcome == "hand-edited" and same_file(path, content)
        after = settings_values(content) if unchanged else pc.stored_settings(data)
    except pc.CheckError as e:
        failures.append("%s: the file written after it is bad: %s" % (what, e))
        return
    aside = path + ".corrupt"
    if outcome == "good":
        if named:
            failures.append("%s: a good file was reported: %s" % (what, named[0]))
        want = settings_values(content)  # unknown keys kept as they were
    elif not named:
        failures.append("%s: no log line names the settings file" % what)
    if outcome in ("bad", "bad level") and not same_file(aside, content):
        failures.append("%s: the bad file was not kept unchanged as %s" % (what, os.path.basename(aside)))
    if outcome in ("good", "hand-edited") and os.path.lexists(aside):
        failures.append("%s: a file that parses was set aside" % what)
    if {k: after.get(k) for k in want} != want:
        failures.append("%s: stored %s afterwards, expected %s" % (what, after, want))


def settings_values(content):
    """The values of a file that parses, its end line not checked."""
    values = {}
    for line in content.decode("ascii").splitlines()[1:-1]:
        key, value = line.split("=", 1)
        values[key] = value
    return values


def unwritable_case(args, work, failures):
    """A data dir that cannot be made (a plain file stands in its path): the game plays on with its
    values in memory, says it cannot write them, and its exit status says the progress was lost."""
    what = "settings file in a data dir that cannot be made"
    blocker = os.path.join(work, "unwritable", "plainfile")
    os.makedirs(os.path.dirname(blocker))
    with open(blocker, "w") as f:
        f.write("not a directory\n")
    data = os.path.join(blocker, "data")
    status, events, stderr = pc.run_game(args.runner, args.assets, data, BAD_SETTINGS_SCRIPT,
                                         work=os.path.dirname(blocker))
    if status != 1 or "progress could not be written" not in stderr:
        failures.append("%s: exit %d, expected 1 with a message; stderr:\n%s" % (what, status, stderr[-2000:]))
    elif not any(pc.SETTINGS_FILE in t and "cannot write" in t for t in pc.logs(events) + stderr.splitlines()):
        failures.append("%s: no log line says the settings file cannot be written" % what)


def second_game_case(args, work, failures):
    """Another game holds the data dir's lock: this one says so, plays, never writes the settings,
    leaves that game's temporary files alone, and its exit status says its progress was not stored.
    Once the lock is free the next run owns the dir again."""
    what = "settings file of a data dir another game is using"
    data = fresh_data(work, "second-game")
    temporary = os.path.join(data, "level3.png.tmpAb12Cd")
    with open(temporary, "wb") as f:
        f.write(b"half a photo")
    lock = open(os.path.join(data, pc.LOCK_FILE), "a")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        status, events, stderr = pc.run_game(args.runner, args.assets, data, BAD_SETTINGS_SCRIPT)
    finally:
        lock.close()
    if status != 1 or "progress could not be written" not in stderr:
        failures.append("%s: exit %d, expected 1 with a message; stderr:\n%s" % (what, status, stderr[-2000:]))
    if not any("another game" in t for t in pc.logs(events)):
        failures.append("%s: no log line says another game uses the dir" % what)
    if os.path.exists(os.path.join(data, pc.SETTINGS_FILE)):
        failures.append("%s: the settings file was written" % what)
    if not os.path.exists(temporary):
        failures.append("%s: the other game's temporary file was removed" % what)
    status, events, stderr = pc.run_game(args.runner, args.assets, data, BAD_SETTINGS_SCRIPT)
    if check_run(what + " (once free)", status, events, stderr, failures):
        if os.path.exists(temporary) or pc.stored_settings(data).get("level") != "1":
            failures.append("%s: once free, the next run did not own the dir" % what)


def test_settings(args, work):
    failures = []
    for name, content, outcome in settings_cases():
        before = len(failures)
        settings_case(args, work, name, content, outcome, failures)
        print("%s settings file: %s" % ("ok " if len(failures) == before else "BAD", name), flush=True)
    for case in (unwritable_case, second_game_case):
        before = len(failures)
        case(args, work, failures)
        print("%s %s" % ("ok " if len(failures) == before else "BAD", case.__doc__.split(":")[0].strip()))
    return failures


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


# --- asset files ---------------------------------------------------------------------------------

def asset_kinds(root):
    """relative path -> kind for every file of the pack."""
    kinds, atlases = {}, {}
    for dirpath, _, files in os.walk(root):
        for f in files:
            rel = os.path.relpath(os.path.join(dirpath, f), root)
            if f.startswith(".") or rel == "manifest-paths.txt":
                continue
            ext = os.path.splitext(f)[1].lower()
            kinds[rel] = {".png": "picture", ".wav": "sound", ".mp3": "sound", ".plist": "plist"}.get(ext, "other")
    for rel, kind in list(kinds.items()):
        if kind != "plist":
            continue
        with open(os.path.join(root, rel), "rb") as f:
            desc = plistlib.load(f)
        folder = os.path.dirname(rel)
        if "frames" in desc:
            kinds[rel] = "atlas description"
            texture = os.path.join(folder, desc.get("metadata", {}).get("textureFileName", ""))
            kinds[texture] = "atlas texture"
            atlases[rel] = (texture, set(desc["frames"]))
        else:
            kinds[rel] = "particle description"
            texture = os.path.join(folder, desc.get("textureFileName", ""))
            if texture in kinds:
                kinds[texture] = "particle texture"
    return kinds, atlases


def used_files(events, atlases, kinds, root):
    """Asset files that a clean run's trace shows in use: node pictures, sounds, music, and the atlas
    and particle textures behind them."""
    used = set()
    for e in events:
        if e.get("ev") == "node" and e.get("picture"):
            used.add(e["picture"])
        elif e.get("ev") == "sound" and e.get("op") == "play" and e.get("path"):
            used.add(e["path"])
        elif e.get("ev") == "music" and e.get("op") == "play" and e.get("path"):
            used.add(e["path"] + "#music")
    for plist, (texture, frames) in atlases.items():
        if used & frames:
            used |= {plist, texture}
    for rel, kind in kinds.items():
        if kind == "particle description" and rel in used:
            with open(os.path.join(root, rel), "rb") as f:
                desc = plistlib.load(f)
            used.add(os.path.join(os.path.dirname(rel), desc.get("textureFileName", "")))
    return used


DAMAGE = ("garbage", "empty", "truncated", "oversized")


def huge_png():
    """A well-formed PNG of 9000 x 2048 pixels in 40 KB: more pixels than a picture may have."""
    w, h = 9000, 2048

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    z = zlib.compressobj(9)
    row = bytes(1 + w * 4)
    pixels = b"".join(z.compress(row) for _ in range(h)) + z.flush()
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", pixels) + chunk(b"IEND", b""))


def damages_for(rel):
    """The kinds of damage that fit a file: only pictures can be oversized."""
    return DAMAGE if rel.endswith(".png") else DAMAGE[:3]


def damaged(content, how):
    if how == "garbage":
        rng = random.Random(len(content))
        return bytes(rng.randrange(256) for _ in range(max(64, min(len(content), 4096))))
    if how == "empty":
        return b""
    if how == "oversized":
        return huge_png()
    return content[:len(content) // 2]  # truncated


def test_assets(args, work):
    failures = []
    kinds, atlases = asset_kinds(args.assets)

    # Which files each level's short path loads, from clean runs.
    used_by = {}
    for level in range(1, 11):
        data = fresh_data(work, "probe%d" % level, pc.settings_text(STORED).encode())
        status, events, stderr = pc.run_game(args.runner, args.assets, data, probe_script(level))
        if not check_run("clean run of level %d" % level, status, events, stderr, failures):
            return failures
        for rel in used_files(events, atlases, kinds, args.assets):
            used_by.setdefault(rel, level)
    music = {rel[:-len("#music")] for rel in used_by if rel.endswith("#music")}
    # A file no short path loads is tried at the level that loads most of its folder.
    votes = {}
    for rel, level in used_by.items():
        votes.setdefault(os.path.dirname(rel), []).append(level)
    folder_level = {d: max(set(v), key=v.count) for d, v in votes.items()}

    def level_for(rel):
        return used_by.get(rel, used_by.get(rel + "#music", folder_level.get(os.path.dirname(rel), 1)))

    def kind_of(rel):
        return "music" if rel in music else kinds[rel]

    # (file, damage) pairs; without --damage each kind of file gets every damage that fits it in turn.
    if args.all:
        cases = [(rel, args.damage or damages_for(rel)[n % len(damages_for(rel))])
                 for n, rel in enumerate(sorted(kinds)) if not args.damage or args.damage in damages_for(rel)]
    else:
        rng = random.Random(args.seed)
        by_kind = {}
        for rel in sorted(kinds):
            if rel in used_by or rel in music:
                by_kind.setdefault(kind_of(rel), []).append(rel)
        cases = []
        for kind in sorted(by_kind):
            files = by_kind[kind]
            hows = [args.damage] if args.damage else damages_for(files[0])
            picked = rng.sample(files, min(max(args.per_kind, len(hows)), len(files)))
            first = rng.randrange(len(hows))
            cases += [(rel, hows[(first + i) % len(hows)]) for i, rel in enumerate(picked)]
        missing = {"picture", "atlas texture", "atlas description", "particle description",
                   "particle texture", "sound", "music"} - set(by_kind)
        if missing:
            failures.append("no file of kind %s is loaded by the short play paths" % ", ".join(sorted(missing)))

    pack = os.path.join(work, "pack")
    pc.linked_copy(args.assets, pack)
    for n, (rel, how) in enumerate(cases):
        level = level_for(rel)
        target = os.path.join(pack, rel)
        original = read_bytes(target)
        os.remove(target)  # the link: the original pack stays whole
        with open(target, "wb") as f:
            f.write(damaged(original, how))
        try:
            data = fresh_data(work, "case%d" % n, pc.settings_text(STORED).encode())
            status, events, stderr = pc.run_game(args.runner, pack, data, probe_script(level))
        finally:
            os.remove(target)
            with open(target, "wb") as f:
                f.write(original)
        what = "%s %s (%s) at level %d" % (kind_of(rel), rel, how, level)
        bad_before = len(failures)
        if check_run(what, status, events, stderr, failures):
            loaded = rel in used_by or rel in music
            # A cut-off sound may still decode: it then plays shorter, which is a fine fallback.
            must_log = loaded and not (how == "truncated" and kind_of(rel) in ("sound", "music"))
            if must_log and not any(rel in t for t in pc.logs(events) + stderr.splitlines()):
                failures.append("%s: no log line names the file" % what)
            try:
                if pc.stored_settings(data) != STORED:
                    failures.append("%s: stored %s afterwards" % (what, pc.stored_settings(data)))
            except pc.CheckError as e:
                failures.append("%s: %s" % (what, e))
        print("%s %s" % ("ok " if len(failures) == bad_before else "BAD", what), flush=True)
    return failures


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--runner", required=True)
    p.add_argument("--assets", required=True)
    p.add_argument("what", choices=["settings", "assets"])
    p.add_argument("--per-kind", type=int, default=3)
    p.add_argument("--all", action="store_true", help="every asset file in turn")
    p.add_argument("--damage", choices=DAMAGE, help="default: each in turn")
    p.add_argument("--seed", type=int, default=None)
    p.add_argument("--keep", action="store_true")
    args = p.parse_args()
    args.seed = pc.choose_seed(args.seed)
    args.assets = os.path.abspath(args.assets)
    if args.what == "assets":
        print("asset sample seed %d (again: --seed %d)" % (args.seed, args.seed), flush=True)
    work = tempfile.mkdtemp(prefix="damage-test-")
    failures = test_settings(args, work) if args.what == "settings" else test_assets(args, work)
    for f in failures:
        print("FAILED " + f)
    if failures:
        print("work dir kept: %s" % work)
    elif not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
