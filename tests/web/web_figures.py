#!/usr/bin/python3
"""Measures the browser build beside the desktop runner in one run and prints the README's figures.

Usage: web_figures.py --web build-web --runner build/pebbletown --assets build/assets [--shots DIR]

- download size of the page (wasm, pack, js, html), as it is and gzip -9 compressed;
- page load to the first frame on the canvas (median of 5 loads) beside the desktop runner's cold start
  to its first frame (median of 5 runs of `--headless` with one frame);
- frame time of level 1 (the heaviest scene): the same script (`wait 10` in BabySpaScene, drawing every
  frame with SDL's software renderer) replayed headless in the page and by the desktop runner, less a
  one-frame run of each; and the frame and WebGL drawing time of the page playing the level live;
- with --shots, screenshots of the page at phone and tablet shapes, upright and turned.
"""

import argparse
import glob
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

LEVEL = ["--start-scene", "BabySpaScene", "--set-setting", "level=1", "--set-setting", "UserConsent=true"]
SHAPES = [("phone-portrait", 390, 844), ("phone-landscape", 844, 390),
          ("tablet-portrait", 820, 1180), ("tablet-landscape", 1180, 820)]


def sizes(web):
    """(file, bytes, bytes as served: its .br copy, else its .gz copy, else itself) of the page's files."""
    rows = []
    for pattern in ("pebbletown.*.wasm", "pebbletown.*.js", "start.*.data", "start.*.js", "levels.*.data",
                    "levels.*.js", "index.html"):
        for path in sorted(glob.glob(os.path.join(web, pattern))):
            served = next((path + s for s in (".br", ".gz") if os.path.exists(path + s)), path)
            rows.append((os.path.basename(path), os.path.getsize(path), os.path.getsize(served)))
    return rows


def desktop_run(args, script_text, extra):
    with tempfile.TemporaryDirectory() as work:
        script = os.path.join(work, "s.txt")
        with open(script, "w") as f:
            f.write(script_text)
        os.makedirs(os.path.join(work, "data"))
        start = time.perf_counter()
        subprocess.run([args.runner, "--headless", "--assets", args.assets, "--data-dir", os.path.join(work, "data"),
                        "--script", script] + extra, cwd=work, check=True, capture_output=True)
        return (time.perf_counter() - start) * 1000


def page_run(page, url, script_name, extra):
    query = urllib.parse.urlencode([("script", "/scripts/" + script_name)] + [("arg", a) for a in extra])
    page.open(url + "?" + query)
    page.wait_for("Module.scriptStatus !== undefined", 120, script_name)
    if page.eval("Module.scriptStatus") != 0:
        raise RuntimeError("%s ended with %s:\n%s" % (script_name, page.eval("Module.scriptStatus"), page.console_text()))
    return page.eval("Module.scriptMs")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", required=True)
    parser.add_argument("--runner", required=True)
    parser.add_argument("--assets", required=True)
    parser.add_argument("--shots")
    args = parser.parse_args()
    args.runner, args.assets = os.path.abspath(args.runner), os.path.abspath(args.assets)

    scripts = tempfile.mkdtemp()
    long_script, short_script = "wait 10\n", "frames 1\n"
    for name, text in (("long.txt", long_script), ("short.txt", short_script)):
        with open(os.path.join(scripts, name), "w") as f:
            f.write(text)
    server = browser.StaticServer(os.path.abspath(args.web), 0, {"/scripts/": scripts})
    page = browser.Browser(width=600, height=800)
    try:
        print("| file | bytes | as served (brotli) |\n|---|---|---|")
        total = [0, 0]
        for name, raw, packed in sizes(args.web):
            print("| %s | %d | %d |" % (name, raw, packed))
            total[0] += raw
            total[1] += packed
        print("| all | %d | %d |\n" % tuple(total))

        loads = []
        for _ in range(5):
            page.open(server.url + "?arg=--data-dir&arg=/tmp/fresh")
            page.wait_for("Module.firstFrameMs !== undefined", 60, "the first frame")
            loads.append(page.eval("Module.firstFrameMs"))
        starts = [desktop_run(args, "frames 1\n", []) for _ in range(5)]
        print("page load to first frame: median %.0f ms (%s); desktop runner cold start to first frame: "
              "median %.0f ms (%s)" % (statistics.median(loads), ", ".join("%.0f" % v for v in loads),
                                       statistics.median(starts), ", ".join("%.0f" % v for v in starts)))

        extra = LEVEL + ["--draw-every-frame"]
        page_ms = [page_run(page, server.url, "long.txt", extra) - page_run(page, server.url, "short.txt", extra)
                   for _ in range(3)]
        desk_ms = [desktop_run(args, long_script, extra) - desktop_run(args, short_script, extra) for _ in range(3)]
        frames = 599
        p, d = statistics.median(page_ms) / frames, statistics.median(desk_ms) / frames
        print("level 1, software renderer, per frame: page %.2f ms, desktop %.2f ms (page/desktop %.2fx)"
              % (p, d, p / d))

        page.open(server.url + "?" + urllib.parse.urlencode([("arg", a) for a in LEVEL + ["--data-dir", "/tmp/x"]]))
        page.wait_for("Module.firstFrameMs !== undefined", 60, "the first frame")
        time.sleep(6)
        stats = json.loads(page.eval("Module.ccall('pebble_web_stats', 'string', [], [])"))
        print("level 1 live in the page (WebGL, %dx%d): game frame %.3f ms, drawing %.3f ms over %d frames"
              % (stats["width"], stats["height"], stats["frameMs"], stats["drawMs"], stats["frames"]))
    finally:
        page.close()

    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
        for name, w, h in SHAPES:
            shot = browser.Browser(width=w, height=h, touch=True)
            try:
                shot.open(server.url + "?arg=--start-scene&arg=SelectionScene&arg=--data-dir&arg=/tmp/s")
                shot.wait_for("Module.firstFrameMs !== undefined", 60, "the first frame")
                time.sleep(1.5)
                shot.screenshot(os.path.join(args.shots, name + ".png"))
            finally:
                shot.close()
        print("screenshots in", args.shots)
    server.close()


if __name__ == "__main__":
    main()
