#!/usr/bin/python3
"""A new level by the README's recipe: a copy of the source tree gets one more row in the level table
(app/Levels.h), the small scene of tests/structure/new_level/ in levels/care/, its line in the scene
table (shell/SceneTable.cpp), its number picture selection/<N>.png in the manifest and its play script
in levels/play/. The copy is built (the program only) with the sanitizers and -D_GLIBCXX_ASSERTIONS, so
an array sized for the old count fails loudly, and the new level is played from the level selection
through the popup to the photo wall and back: its icon is on the selection, its photo is written and
shown on the wall, and the run ends cleanly.

Usage: eleventh_level.py --source DIR --assets PACK --work DIR [--jobs N] [--keep]
PACK is a built asset pack; the copy's generator starts from it and draws only what the new row adds.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TEMPLATE = os.path.join(HERE, "new_level")
sys.path.insert(0, os.path.join(HERE, ".."))
import levels_table  # noqa: E402


class Failure(Exception):
    pass


def edit(path, change):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    new = change(text)
    if new == text:
        raise Failure("%s: the recipe's change found nothing to change" % path)
    with open(path, "w", encoding="utf-8") as f:
        f.write(new)


def insert_after(pattern, addition):
    def change(text):
        m = None
        for m in re.finditer(pattern, text, re.M):
            pass
        if not m:
            return text
        return text[:m.end()] + addition + text[m.end():]
    return change


def add_level(src, n):
    """The recipe, step by step, for level n in the copy at src."""
    # 1. The level table: the count and the new row (icon and photo somewhere on the picture).
    edit(os.path.join(src, "app", "Levels.h"), lambda t: re.sub(
        r"kLevelCount = \d+;", "kLevelCount = %d;" % n, t))
    edit(os.path.join(src, "app", "Levels.h"), insert_after(
        r"^    \{\d+, \"\w+\",.*\},$",
        '\n    {%d, "NewLevelScene", {0.5f, 0.12f}, {{0.5f, 0.1f}, 4, 0.18f, 0.18f, 0}, false},' % n))
    # 2. The scene.
    for name in ("NewLevelScene.h", "NewLevelScene.cpp"):
        with open(os.path.join(TEMPLATE, name), encoding="utf-8") as f:
            text = f.read().replace("PEBBLE_LEVEL_SCENE(NewLevelScene, 11)", "PEBBLE_LEVEL_SCENE(NewLevelScene, %d)" % n)
        with open(os.path.join(src, "levels", "care", name), "w", encoding="utf-8") as f:
            f.write(text)
    # 3. The scene table.
    table = os.path.join(src, "shell", "SceneTable.cpp")
    edit(table, insert_after(r'^#include "levels/[^"]+"$', '\n#include "levels/care/NewLevelScene.h"'))
    edit(table, insert_after(r'^    \{"\w+", &\w+::scene\},$', '\n    {"NewLevelScene", &NewLevelScene::scene},'))
    # 4. Its pictures: the selection's number picture, drawn as the others are.
    manifest = os.path.join(src, "tools", "assetgen", "manifest")
    done = False
    for name in sorted(os.listdir(manifest)):
        path = os.path.join(manifest, name)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        numbers = list(re.finditer(r'^image "selection/(\d+)\.png"(.*)text="\d+"$', text, re.M))
        if numbers:
            last = numbers[-1]
            line = 'image "selection/%d.png"%s text="%d"' % (n, last.group(2).rstrip(), n)
            edit(path, lambda t: t[:last.end()] + "\n" + line + t[last.end():])
            done = True
    if not done:
        raise Failure("no selection number pictures in the manifest")
    # And its play script, which the demo puts together with the others'.
    with open(os.path.join(src, "levels", "play", "level%d.txt" % n), "w", encoding="utf-8") as f:
        f.write(play_script(n))


def play_script(n):
    with open(os.path.join(TEMPLATE, "level.txt"), encoding="utf-8") as f:
        return f.read().replace("selection/11.png", "selection/%d.png" % n)


def run(cmd, what, **kw):
    r = subprocess.run(cmd, capture_output=True, text=True, errors="replace", **kw)
    if r.returncode != 0:
        raise Failure("%s failed (%d):\n%s" % (what, r.returncode, (r.stdout + r.stderr)[-6000:]))
    return r


def build(src, out, pack, jobs):
    # The generator keeps what is up to date: starting from the built pack it draws only the new picture.
    shutil.copytree(pack, os.path.join(out, "assets"), copy_function=shutil.copy2)
    # -O1 without debugging information builds in a fraction of the time and still finds the faults.
    run(["cmake", "-S", src, "-B", out, "-G", "Ninja", "-DPEBBLE_SANITIZE=ON", "-DBUILD_TESTING=OFF",
         "-DPEBBLE_BENCH=OFF", "-DCMAKE_BUILD_TYPE=Check", "-DCMAKE_CXX_FLAGS_CHECK=-O1",
         "-DCMAKE_C_FLAGS_CHECK=-O1", "-DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS"], "configuring the copy")
    run(["ninja", "-C", out, "-j%d" % jobs, "pebbletown"], "building the copy")


def play(out, n, work):
    data = os.path.join(work, "data")
    os.makedirs(data)
    script = play_script(n)
    with open(os.path.join(HERE, "..", "..", "levels", "play", "level_end.txt"), encoding="utf-8") as f:
        end = f.read()
    # The wall's nodes are listed half-way through its 3 s, before it goes back to the selection.
    script += end.replace("wait 3.5\n", "wait 1\ndump\nwait 2.5\n")
    path = os.path.join(work, "play.txt")
    with open(path, "w", encoding="utf-8") as f:
        f.write("wait 0.5\ndump\n" + script)
    r = subprocess.run([os.path.join(out, "pebbletown"), "--headless", "--assets", os.path.join(out, "assets"),
                        "--data-dir", data, "--start-scene", "SelectionScene", "--set-setting", "level=%d" % n,
                        "--set-setting", "UserConsent=true", "--script", path, "--trace", "-"],
                       capture_output=True, text=True, errors="replace", timeout=600)
    events = []
    for line in r.stdout.splitlines():
        try:
            events.append(json.loads(line))
        except ValueError:
            pass
    if r.returncode != 0:
        raise Failure("the new level's run exited %d; stderr:\n%s" % (r.returncode, r.stderr[-6000:]))
    errors = [e for e in events if e.get("ev") == "error"]
    if errors:
        raise Failure("the run reports errors: %s" % errors[:3])
    scenes = [e["class"] for e in events if e.get("ev") == "scene"]
    want = ["SelectionScene", "NewLevelScene", "PopUp", "LastScene", "SelectionScene"]
    if scenes != want:
        raise Failure("scenes %s, expected %s" % (scenes, want))
    pictures = [e.get("picture") or "" for e in events if e.get("ev") == "node"]
    for wanted in ("selection/%d.png" % n, "level%d.png" % n):
        if not any(p.endswith(wanted) for p in pictures):
            raise Failure("no node shows %s (on the selection, on the wall)" % wanted)
    writes = [e.get("path") for e in events if e.get("ev") == "file" and e.get("op") == "write"]
    if "level%d.png" % n not in writes:
        raise Failure("the new level's photo was not written: %s" % writes)
    if events[-1].get("ev") != "end":
        raise Failure("the trace does not end with an end line")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--source", required=True)
    p.add_argument("--assets", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--jobs", type=int, default=4)
    p.add_argument("--keep", action="store_true")
    args = p.parse_args()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    src, out = os.path.join(work, "src"), os.path.join(work, "build")
    try:
        shutil.copytree(args.source, src, symlinks=True,
                        ignore=lambda d, names: [x for x in names if x.startswith("build") or x == ".git"])
        n = levels_table.count(src) + 1
        add_level(src, n)
        if levels_table.count(src) != n:
            raise Failure("the edited level table does not read as %d rows" % n)
        build(src, out, args.assets, args.jobs)
        play(out, n, work)
    except Failure as e:
        print("FAILED: %s (work dir %s)" % (e, work))
        return 1
    print("ok: level %d added by the recipe, built with the sanitizers and played to the photo wall" % n)
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
