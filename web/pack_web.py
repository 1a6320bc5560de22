#!/usr/bin/python3
"""Makes the browser's two asset packs from the game's pack: `start` (what the consent screen, the main
menu and the level selection show, so the first frame needs only it) and `levels` (everything else,
fetched after the first frame). Both go through emscripten's file packager as OUT/start.data + start.js
and OUT/levels.data + levels.js, mounted at /assets.

On the way the packs lose what a page never reads (the demo scene's pictures, the generator's state and
path list) and get lighter without changing a pixel or a word: each WAV effect becomes `NAME.wav.mp3`
(the engine reads that compressed copy where the WAV is absent; the browser build's mixer decodes MP3)
and each PNG is written again with the best zlib settings when that is smaller.

The start pack also gets the desktop build's list of each level's first pictures (`--first-screens FILE`,
the program's own `--list-first-screens`, which a browser build cannot run), as `first-screens.txt` at the
top of the pack: the selection reads the next level's pictures ahead from it. Without it the page reads
nothing ahead.

Usage: pack_web.py ASSETS OUT [--first-screens FILE]
"""

import hashlib
import io
import json
import os
import shutil
import subprocess
import sys

from PIL import Image

# Folders and top-level files of the start pack; everything else the game reads is in the levels pack.
START_FOLDERS = ("GDPRView", "main screen", "selection", "sound", "sounds")
START_FILES = ("CREDITS.txt", "star.plist", "star-particle.png", "first-screens.txt")
FIRST_SCREENS = "first-screens.txt"
# Inside those folders but left for the levels pack: the music is as large as the rest of the start pack,
# and a first visit cannot play it before the first touch anyway (browsers allow sound only after one);
# the main menu starts it again, and later visits have both packs before the game starts.
LATER_FILES = ("sounds/backgruondmusic.mp3",)
# Never read by the page's game (the demo scene is the desktop runner's; the rest is the generator's).
LEFT_OUT_FOLDERS = ("demo",)
LEFT_OUT_FILES = (".assetgen-state.json", ".assets.stamp", "manifest-paths.txt")
FILE_PACKAGER = "/usr/share/emscripten/tools/file_packager.py"


def pack_of(relative):
    if relative in LATER_FILES:
        return "levels"
    top = relative.split("/", 1)[0]
    if "/" not in relative:
        return "start" if top in START_FILES else "levels"
    return "start" if top in START_FOLDERS else "levels"


def smaller_png(data):
    """The same pixels written with zlib's best effort, or None when that is not smaller."""
    try:
        image = Image.open(io.BytesIO(data))
        image.load()
        out = io.BytesIO()
        image.save(out, "PNG", optimize=True)
    except OSError:
        return None  # a file that is not a PNG the loader reads stays as it is
    packed = out.getvalue()
    return packed if len(packed) < len(data) else None


def as_mp3(source, target):
    subprocess.run(["lame", "--quiet", "-V", "5", source, target], check=True)


def cached(cache, key, make):
    """Converted files are kept by the hash of what they came from: a rebuild converts only what changed."""
    path = os.path.join(cache, key)
    if os.path.exists(path):
        with open(path, "rb") as f:
            return f.read()
    data = make()
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)
    return data


def stage(assets, out, first_screens=None):
    cache = os.path.join(out, "converted")
    os.makedirs(cache, exist_ok=True)
    for pack in ("start", "levels"):
        shutil.rmtree(os.path.join(out, pack), ignore_errors=True)
    counts = {"start": 0, "levels": 0}
    for folder, dirs, files in os.walk(assets):
        rel_folder = os.path.relpath(folder, assets)
        dirs[:] = sorted(d for d in dirs if not (rel_folder == "." and d in LEFT_OUT_FOLDERS))
        for name in sorted(files):
            rel = name if rel_folder == "." else rel_folder + "/" + name
            if rel_folder == "." and name in LEFT_OUT_FILES:
                continue
            source = os.path.join(folder, name)
            with open(source, "rb") as f:
                data = f.read()
            digest = hashlib.sha256(data).hexdigest()
            if name.endswith(".wav"):
                rel += ".mp3"

                def make(source=source):
                    tmp = os.path.join(cache, "encoding.mp3")
                    as_mp3(source, tmp)
                    with open(tmp, "rb") as f:
                        return f.read()

                data = cached(cache, digest + ".mp3", make)
            elif name.endswith(".png"):
                data = cached(cache, digest + ".png", lambda data=data: smaller_png(data) or data)
            pack = pack_of(rel)
            target = os.path.join(out, pack, rel)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as f:
                f.write(data)
            counts[pack] += 1
    if first_screens:
        shutil.copyfile(first_screens, os.path.join(out, pack_of(FIRST_SCREENS), FIRST_SCREENS))
        counts[pack_of(FIRST_SCREENS)] += 1
    return counts


def package(out, pack):
    # Run inside OUT with relative names, so the loader carries no path of this machine.
    subprocess.run([sys.executable, FILE_PACKAGER, pack + ".data", "--preload", pack + "@/assets",
                    "--js-output=" + pack + ".js", "--no-force"], cwd=out, check=True,
                   env={**os.environ, "EMSDK_PYTHON": sys.executable})


def main():
    args = sys.argv[1:]
    first_screens = None
    if "--first-screens" in args:
        at = args.index("--first-screens")
        first_screens = os.path.abspath(args[at + 1])
        del args[at:at + 2]
    assets, out = os.path.abspath(args[0]), os.path.abspath(args[1])
    os.makedirs(out, exist_ok=True)
    counts = stage(assets, out, first_screens)
    for pack in ("start", "levels"):
        package(out, pack)
    sizes = {p: os.path.getsize(os.path.join(out, p + ".data")) for p in ("start", "levels")}
    with open(os.path.join(out, "packs.json"), "w") as f:
        json.dump({"files": counts, "bytes": sizes}, f)
    print("web packs: start %d files, %d bytes; levels %d files, %d bytes; %s"
          % (counts["start"], sizes["start"], counts["levels"], sizes["levels"],
             "the levels' first pictures listed" if first_screens else "no list of the levels' first pictures: "
             "the page reads nothing ahead"))


if __name__ == "__main__":
    main()
