#!/usr/bin/python3
"""Puts the static folder a host serves together: the program (pebbletown.js, pebbletown.wasm), the two
asset packs, the icons, the page, its manifest and its service worker.

- Files of the game are named by their content (`pebbletown.3f9c0a1b2c3d.wasm`): a host may keep them
  for ever, and a new build is new names. The page, the manifest, the service worker and the icons keep
  their names (a host sends them as `no-cache`).
- index.html gets the table of those names and sizes (`window.pebbleBuild`), which its loader fetches
  with one progress bar; sw.js gets the version and the list of every file it keeps for offline starts.
- Each text or binary file gets its gzip -9 (`.gz`) and, where the `brotli` tool is installed, its
  brotli (`.br`) copy beside it, for hosts that serve precompressed files (scripts/serve-web.py does).

Usage: stage_web.py --link DIR --packs DIR --icons DIR --page DIR --pages DIR --out DIR

--pages holds the game's privacy and about pages, served beside the game under their own names.
"""

import argparse
import gzip
import hashlib
import json
import os
import shutil
import subprocess

# (key in the page's table, file, folder argument it comes from)
GAME_FILES = (("js", "pebbletown.js", "link"), ("wasm", "pebbletown.wasm", "link"),
              ("startJs", "start.js", "packs"), ("startData", "start.data", "packs"),
              ("levelsJs", "levels.js", "packs"), ("levelsData", "levels.data", "packs"))
ICONS = ("icon-192.png", "icon-512.png", "maskable-192.png", "maskable-512.png", "apple-touch-icon.png", "favicon.ico")
COMPRESSED = (".html", ".css", ".js", ".wasm", ".data", ".webmanifest")
BUILD_MARK = "/*pebble-build*/null"


def content_name(name, data):
    stem, ext = os.path.splitext(name)
    return "%s.%s%s" % (stem, hashlib.sha256(data).hexdigest()[:12], ext)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def precompress(path):
    with open(path, "rb") as f:
        data = f.read()
    write(path + ".gz", gzip.compress(data, 9, mtime=0))
    if shutil.which("brotli"):
        subprocess.run(["brotli", "-q", "11", "-f", "-o", path + ".br", path], check=True)


def main():
    parser = argparse.ArgumentParser()
    for name in ("link", "packs", "icons", "page", "pages", "out"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    out = args.out
    # The folder holds exactly one build: names of older builds would only be dead weight on a host.
    if os.path.isdir(out):
        shutil.rmtree(out)
    os.makedirs(out)

    build = {"files": {}}
    version = hashlib.sha256()
    for key, name, folder in GAME_FILES:
        with open(os.path.join(getattr(args, folder), name), "rb") as f:
            data = f.read()
        url = content_name(name, data)
        write(os.path.join(out, url), data)
        build["files"][key] = {"url": url, "bytes": len(data)}
        version.update(url.encode())
    pages = sorted(os.listdir(args.pages))
    for folder, names in ((args.icons, ICONS), (args.pages, pages)):
        for name in names:
            shutil.copyfile(os.path.join(folder, name), os.path.join(out, name))
            with open(os.path.join(out, name), "rb") as f:
                version.update(f.read())

    with open(os.path.join(args.page, "manifest.webmanifest"), "rb") as f:
        manifest = f.read()
    write(os.path.join(out, "manifest.webmanifest"), manifest)
    with open(os.path.join(args.page, "index.html"), encoding="utf-8") as f:
        page = f.read()
    if BUILD_MARK not in page:
        raise SystemExit("stage_web: index.html has no %s to fill in" % BUILD_MARK)
    version.update(manifest)
    version.update(page.encode())
    build["version"] = version.hexdigest()[:12]
    page = page.replace(BUILD_MARK, json.dumps(build, sort_keys=True))
    write(os.path.join(out, "index.html"), page.encode())

    # Everything a start needs, for the service worker to keep; "./" is the page as it is opened.
    keep = ["./", "index.html", "manifest.webmanifest"] + [f["url"] for f in build["files"].values()] + list(ICONS) + pages
    with open(os.path.join(args.page, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    worker = worker.replace('"pebble-version"', json.dumps(build["version"])).replace("/*pebble-files*/[]", json.dumps(keep))
    write(os.path.join(out, "sw.js"), worker.encode())

    for name in sorted(os.listdir(out)):
        if name.endswith(COMPRESSED):
            precompress(os.path.join(out, name))
    print("build-web: version %s in %s" % (build["version"], out))


if __name__ == "__main__":
    main()
