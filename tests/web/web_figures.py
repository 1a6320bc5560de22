#!/usr/bin/python3
"""Measures the browser build beside the desktop runner in one run and prints the README's figures.

Usage: web_figures.py --web build-web --runner build/pebbletown --assets build/assets [--shots DIR] [--frame-only]
                      [--runs N] [--json FILE]

- download size of each file of the page, as it is and as served (its brotli copy);
- page load to the first frame on the canvas (median of 5 loads) on loopback and on a simulated 4G
  network (DevTools: 9 Mbit/s each way, 170 ms round trip), cold (nothing kept: no service worker, no
  cache) and warm (the service worker's copy), each beside a blank page's load on the same network, and
  on loopback beside the desktop runner's cold start to its first frame (median of 5 runs of
  `--headless` with one frame);
- frame time of level 1 (the heaviest scene): the same script (`wait 10` in BabySpaScene, drawing every
  frame with SDL's software renderer) replayed headless in the page and by the desktop runner, less a
  one-frame run of each (median of --runs, default 3; --json FILE also writes them); and the frame and
  WebGL drawing time of the page playing the level live;
- the idle main menu's CPU (all of Chromium's processes, 10 s) beside a blank page's, and beside the same
  menu drawn at every frame (`--draw-every-frame`, as the page drew before it drew only changes);
- with --shots, screenshots of the page at phone and tablet shapes, upright and turned: the main menu,
  the loading card (on a slow network), the problem card (the program refused) and the sideways phone.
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
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

LEVEL = ["--start-scene", "BabySpaScene", "--set-setting", "level=1", "--set-setting", "UserConsent=true"]
SHAPES = [("phone-portrait", 390, 844, 3), ("phone-landscape", 844, 390, 3),
          ("tablet-portrait", 820, 1180, 2), ("tablet-landscape", 1180, 820, 2)]
FOUR_G = {"offline": False, "latency": 170, "downloadThroughput": 9e6 / 8, "uploadThroughput": 9e6 / 8}
LOOPBACK = {"offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1}
MENU = ["--start-scene", "MainScene", "--set-setting", "UserConsent=true"]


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


def forget_origin(page, url):
    """Nothing of an earlier visit is left: no service worker, no cache storage, no HTTP cache."""
    page.call("Storage.clearDataForOrigin", origin=url.rstrip("/"), storageTypes="all")
    page.call("Network.clearBrowserCache")


def first_frames(page, url, network, cold, runs=5):
    page.call("Network.emulateNetworkConditions", **network)
    times = []
    for _ in range(runs):
        if cold:
            forget_origin(page, url)
        page.open(url)
        page.wait_for("Module.firstFrameMs !== undefined", 120, "the first frame")
        times.append(page.eval("Module.firstFrameMs"))
        # The next warm start needs this version kept by the service worker.
        page.wait_for("Module.offlineReady === true", 120, "the service worker's copy")
    page.call("Network.emulateNetworkConditions", **LOOPBACK)
    return times


def blank_loads(page, url, network, runs=5):
    page.call("Network.emulateNetworkConditions", **network)
    times = []
    for _ in range(runs):
        forget_origin(page, url)  # the game's service worker would answer otherwise
        page.open(url + "scripts/blank.html")
        page.wait_for("document.readyState === 'complete'", 60, "the blank page")
        times.append(page.eval("performance.getEntriesByType('navigation')[0].loadEventEnd"))
    page.call("Network.emulateNetworkConditions", **LOOPBACK)
    return times


def cpu_seconds(root_pid):
    """User + system CPU of a process and all its descendants, in seconds."""
    parents, ticks = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        parents[int(entry)] = int(fields[1])
        ticks[int(entry)] = int(fields[11]) + int(fields[12])
    family, grew = {root_pid}, True
    while grew:
        more = {pid for pid, parent in parents.items() if parent in family} - family
        family |= more
        grew = bool(more)
    return sum(ticks.get(pid, 0) for pid in family) / os.sysconf("SC_CLK_TCK")


def idle_cpu(url, seconds=10):
    """Cores Chromium uses while the page at url sits still (after 3 s to settle)."""
    page = browser.Browser(width=600, height=800)
    try:
        page.open(url)
        time.sleep(3)
        before = cpu_seconds(page.proc.pid)
        time.sleep(seconds)
        used = cpu_seconds(page.proc.pid) - before
        draws = None
        try:
            draws = json.loads(page.eval("Module.ccall('pebble_web_stats', 'string', [], [])"))["draws"]
        except RuntimeError:
            pass  # the blank page has no game
        return used / seconds, draws
    finally:
        page.close()


def median_text(values):
    return "%.0f ms (%s)" % (statistics.median(values), ", ".join("%.0f" % v for v in values))


def level_frame(args, page, server, long_script, short_script):
    """Level 1's frame replayed headless in the page and by the desktop runner: 10 s less one frame,
    median of --runs each, the page's and the desktop's runs taking turns (a shared machine's load moves)."""
    extra = LEVEL + ["--draw-every-frame"]
    frames = 599
    page_ms, desk_ms = [], []
    for _ in range(args.runs):
        page_ms.append((page_run(page, server.url, "long.txt", extra) - page_run(page, server.url, "short.txt", extra))
                       / frames)
        desk_ms.append((desktop_run(args, long_script, extra) - desktop_run(args, short_script, extra)) / frames)
    p, d = statistics.median(page_ms), statistics.median(desk_ms)
    print("level 1, software renderer, per frame: page %.2f ms, desktop %.2f ms (page/desktop %.2fx)" % (p, d, p / d))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"page_ms": p, "desktop_ms": d, "page_runs_ms": page_ms, "desktop_runs_ms": desk_ms,
                       "load_avg": os.getloadavg()}, f, indent=1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", required=True)
    parser.add_argument("--runner", required=True)
    parser.add_argument("--assets", required=True)
    parser.add_argument("--shots")
    parser.add_argument("--frame-only", action="store_true",
                        help="only level 1's frame in the page beside the desktop's (a minute instead of several)")
    parser.add_argument("--runs", type=int, default=3, help="runs of level 1's frame in each (the median is shown)")
    parser.add_argument("--json", help="also write level 1's frame figures to this file")
    args = parser.parse_args()
    args.runner, args.assets = os.path.abspath(args.runner), os.path.abspath(args.assets)

    scripts = tempfile.mkdtemp()
    long_script, short_script = "wait 10\n", "frames 1\n"
    for name, text in (("long.txt", long_script), ("short.txt", short_script),
                       ("blank.html", "<!doctype html><title>blank</title><p>blank</p>\n")):
        with open(os.path.join(scripts, name), "w") as f:
            f.write(text)
    server = browser.StaticServer(os.path.abspath(args.web), 0, {"/scripts/": scripts})
    page = browser.Browser(width=600, height=800)
    page.call("Network.enable")
    try:
        if args.frame_only:
            level_frame(args, page, server, long_script, short_script)
            return
        print("| file | bytes | as served (brotli) |\n|---|---|---|")
        total = [0, 0]
        for name, raw, packed in sizes(args.web):
            print("| %s | %d | %d |" % (name, raw, packed))
            total[0] += raw
            total[1] += packed
        print("| all | %d | %d |\n" % tuple(total))

        for label, network in (("loopback", LOOPBACK), ("4G (9 Mbit/s, 170 ms)", FOUR_G)):
            cold = first_frames(page, server.url, network, cold=True)
            warm = first_frames(page, server.url, network, cold=False)
            blank = blank_loads(page, server.url, network)
            print("first frame, %s: cold %s, warm (service worker) %s; a blank page's load: %s"
                  % (label, median_text(cold), median_text(warm), median_text(blank)))
        starts = [desktop_run(args, "frames 1\n", []) for _ in range(5)]
        print("desktop runner cold start to first frame: %s" % median_text(starts))

        level_frame(args, page, server, long_script, short_script)

        page.open(server.url + "?" + urllib.parse.urlencode([("arg", a) for a in LEVEL + ["--data-dir", "/tmp/x"]]))
        page.wait_for("Module.firstFrameMs !== undefined", 60, "the first frame")
        time.sleep(6)
        stats = json.loads(page.eval("Module.ccall('pebble_web_stats', 'string', [], [])"))
        print("level 1 live in the page (WebGL, %dx%d): game frame %.3f ms, drawing %.3f ms over %d frames"
              % (stats["width"], stats["height"], stats["frameMs"], stats["drawMs"], stats["frames"]))
    finally:
        page.close()

    menu = server.url + "?" + urllib.parse.urlencode([("arg", a) for a in MENU])
    blank_cores, _ = idle_cpu(server.url + "scripts/blank.html")
    menu_cores, menu_draws = idle_cpu(menu)
    every_cores, every_draws = idle_cpu(menu + "&arg=--draw-every-frame")
    print("idle main menu, Chromium's CPU over 10 s: %.2f cores (%s draws in 13 s); drawn at every frame: %.2f "
          "cores (%s draws); a blank page: %.2f cores" % (menu_cores, menu_draws, every_cores, every_draws, blank_cores))

    if args.shots:
        shoot(server, args.shots)
    server.close()


def shoot(server, folder):
    os.makedirs(folder, exist_ok=True)
    for name, w, h, scale in SHAPES:
        shot = browser.Browser(width=w, height=h, touch=True, scale=scale)
        try:
            shot.call("Network.enable")
            shot.open(server.url + "?arg=--start-scene&arg=SelectionScene&arg=--data-dir&arg=/tmp/s")
            shot.wait_for("Module.firstFrameMs !== undefined", 60, "the first frame")
            time.sleep(1.5)
            shot.screenshot(os.path.join(folder, name + ".png"))
            if name.endswith("landscape") and name.startswith("phone"):
                continue  # turned sideways the phone shows the turn-upright picture over every card
            # The loading card, on a network slow enough to catch it half way.
            forget_origin(shot, server.url)
            shot.call("Network.emulateNetworkConditions", offline=False, latency=100,
                      downloadThroughput=250e3, uploadThroughput=250e3)
            shot.call("Page.navigate", url=server.url)
            shot.wait_for("(() => { const t = document.getElementById('loading-text');"
                          " return t && / of /.test(t.textContent); })()", 30, "the loading card")
            time.sleep(1.5)
            shot.screenshot(os.path.join(folder, name + "-loading.png"))
            shot.call("Network.emulateNetworkConditions", **LOOPBACK)
            # The problem card: the program is refused.
            server.refuse = lambda path: path.endswith(".wasm")
            forget_origin(shot, server.url)
            shot.open(server.url)
            shot.wait_for("Module.loadProblem", 30, "the problem card")
            time.sleep(0.5)
            shot.screenshot(os.path.join(folder, name + "-problem.png"))
        finally:
            server.refuse = None
            shot.close()
    print("screenshots in", folder)


if __name__ == "__main__":
    main()
