#!/usr/bin/python3
"""Turns the JSON results of bench/run.sh into one table.

Usage: summarize.py RESULTS_DIR

Each row: the figure, its baseline from the same run, their ratio, the target and pass/miss. Where a
figure is measured for every level or every scene, the row shows the worst one and names it.
"""

import json
import os
import sys

FRAME_MS = 1000.0 / 60


def base_name(run_name):
    """The benchmark's own name, without the options Google Benchmark appends (/real_time, ...)."""
    parts = [p for p in run_name.split("/")
             if p not in ("real_time", "process_time", "manual_time") and not p.startswith(("iterations:", "min_time:",
                                                                              "repeats:", "threads:"))]
    return "/".join(parts)


def load(results_dir, name):
    """Benchmark name -> its entry (the median when the run had repetitions)."""
    path = os.path.join(results_dir, name + ".json")
    with open(path) as f:
        data = json.load(f)
    entries = {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            continue
        run = base_name(b.get("run_name", b["name"]))
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                entries[run] = b
        elif run not in entries or entries[run].get("run_type") != "aggregate":
            entries[run] = b
    return data.get("context", {}), entries


def ms(entry):
    """The entry's time in ms: wall time where the benchmark asked for it (process launches, manual
    timing), else the CPU time of the process, which a busy machine disturbs less."""
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1000.0}[entry.get("time_unit", "ns")]
    name = entry.get("run_name", entry["name"])
    wall = "/real_time" in name or "/manual_time" in name
    return entry["real_time" if wall else "cpu_time"] * scale


class Table:
    def __init__(self):
        self.rows = []
        self.misses = 0

    def add(self, figure, value, baseline, ratio, target, ok):
        self.rows.append((figure, value, baseline, ratio, target, "pass" if ok else "MISS"))
        self.misses += 0 if ok else 1

    def note(self, figure, value, baseline, ratio):
        """A measurement that explains another row; it has no target of its own."""
        self.rows.append((figure, value, baseline, ratio, "-", "info"))

    def missing(self, figure, why):
        self.rows.append((figure, "-", "-", "-", "-", why))
        self.misses += 1

    def print(self):
        head = ("figure", "value", "baseline", "ratio", "target", "result")
        widths = [max(len(str(r[i])) for r in self.rows + [head]) for i in range(len(head))]
        line = lambda r: "  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip()
        print(line(head))
        print(line(tuple("-" * w for w in widths)))
        for r in self.rows:
            print(line(r))


def per_key(entries, prefix):
    """{suffix: entry} for the entries named PREFIX/suffix."""
    return {n[len(prefix) + 1:]: e for n, e in entries.items() if n.startswith(prefix + "/")}


def photo_rows(t, entries, who, encode, capture, judged=True):
    """The photo figures of one encoder: entries ENCODE/L and CAPTURE/L beside libpng's. An encoder the
    game does not use (judged=False) is shown without targets."""
    add = t.add if judged else (lambda figure, value, baseline, ratio, target, ok:
                                t.note(figure, value, baseline, ratio))
    enc, lib = per_key(entries, encode), per_key(entries, "encode_libpng")
    cap, caplib = per_key(entries, capture), per_key(entries, "capture_libpng")
    levels = sorted(set(enc) & set(lib), key=int)
    if len(levels) < 10:
        t.missing("%s: level photos" % who, "only %d of 10 levels measured" % len(levels))
    if levels:
        speed = {l: ms(lib[l]) / ms(enc[l]) for l in levels}
        l = min(levels, key=speed.get)
        add("%s: photo PNG encode vs libpng default (slowest: level %s)" % (who, l), "%.2f ms" % ms(enc[l]),
              "%.2f ms" % ms(lib[l]), "%.1fx faster" % speed[l], ">= 20x faster", speed[l] >= 20)
        size = {l: enc[l]["png_bytes"] / lib[l]["png_bytes"] for l in levels}
        l = max(levels, key=size.get)
        add("%s: photo PNG size vs libpng default (largest: level %s)" % (who, l),
              "%.0f KB" % (enc[l]["png_bytes"] / 1024), "%.0f KB" % (lib[l]["png_bytes"] / 1024), "%.2fx" % size[l],
              "<= 1.5x", size[l] <= 1.5)
    levels = sorted(set(cap) & set(caplib), key=int)
    if levels:
        l = max(levels, key=lambda k: ms(cap[k]))
        # Drawing, reading back and encoding in one call; the game encodes on its worker thread, so
        # this is not a frame's cost (the hitch rows are).
        t.note("%s: photo capture, draw + PNG in one call (slowest: level %s)" % (who, l), "%.2f ms" % ms(cap[l]),
               "%.2f ms with libpng" % ms(caplib[l]), "%.2fx" % (ms(cap[l]) / ms(caplib[l])))


def wall_ms(entry):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1000.0}[entry.get("time_unit", "ns")]
    return entry["real_time"] * scale


def encoder_rows(t, entries):
    """Every candidate deflater on the ten level photos beside libpng default and libpng tuned (level 1,
    "up"): wall time, since the strip encoders work on other threads too."""
    lib, tuned = per_key(entries, "encode_libpng"), per_key(entries, "encoder_libpng_tuned")
    names = sorted({n.split("/")[0][len("encoder_"):] for n in entries if n.startswith("encoder_")})
    for name in names:
        enc = per_key(entries, "encoder_" + name)
        levels = sorted(set(enc) & set(lib) & set(tuned), key=int)
        if not levels:
            continue
        speed = {l: wall_ms(lib[l]) / wall_ms(enc[l]) for l in levels}
        l = min(levels, key=speed.get)
        vs_tuned = wall_ms(tuned[l]) / wall_ms(enc[l])
        size = max(enc[k]["png_bytes"] / lib[k]["png_bytes"] for k in levels)
        t.note("encoder %s on the slowest of %d photos (level %s); its largest size ratio"
               % (name, len(levels), l), "%.2f ms; %.2fx size" % (wall_ms(enc[l]), size),
               "%.1f ms libpng, %.1f ms tuned" % (wall_ms(lib[l]), wall_ms(tuned[l])),
               "%.1fx, %.1fx tuned" % (speed[l], vs_tuned))


def photo_encoder_target(t, entries):
    """The encoder the photos are written with ("encode"), against both libpng baselines."""
    enc, lib, tuned = per_key(entries, "encode"), per_key(entries, "encode_libpng"), per_key(entries, "encoder_libpng_tuned")
    levels = sorted(set(enc) & set(lib) & set(tuned), key=int)
    if not levels:
        t.missing("photo encoder vs libpng tuned", "not measured")
        return
    l = min(levels, key=lambda k: wall_ms(tuned[k]) / wall_ms(enc[k]))
    speed = wall_ms(tuned[l]) / wall_ms(enc[l])
    t.add("photo PNG encode vs libpng tuned (level 1, up) (slowest: level %s)" % l, "%.2f ms" % wall_ms(enc[l]),
          "%.2f ms" % wall_ms(tuned[l]), "%.1fx faster" % speed, ">= 3x faster", speed >= 3)


def level_rows(t, entries):
    photo_rows(t, entries, "engine encoder", "encode", "capture")
    photo_encoder_target(t, entries)
    encoder_rows(t, entries)
    photo_rows(t, entries, "candidate run encoder", "encode_runs", "capture_runs", judged=False)
    frame = per_key(entries, "frame")
    levels = sorted(frame, key=int)
    if len(levels) < 10:
        t.missing("frame cost of every level", "only %d of 10 levels measured" % len(levels))
    if levels:
        sdl = lambda k: frame[k]["sdl_ms"]
        l = max(levels, key=lambda k: ms(frame[k]))
        ratio = ms(frame[l]) / sdl(l)
        t.add("frame, heaviest scene: level %s %s, %d draws (update + draw)"
              % (l, frame[l].get("label", ""), frame[l].get("draw_calls", 0)),
              "%.2f ms" % ms(frame[l]), "%.2f ms raw SDL" % sdl(l), "%.3fx" % ratio, "<= 1.10x", ratio <= 1.10)
        copy = frame[l].get("copy_ms", 0)
        t.add("frame, heaviest scene: level %s, headless (median of runs)" % l, "%.2f ms" % ms(frame[l]),
              "%.3f ms plain copy of a frame" % copy, "%.0fx" % (ms(frame[l]) / copy if copy else 0), "<= 10 ms",
              ms(frame[l]) <= 10)
        worst = max(levels, key=lambda k: ms(frame[k]) / sdl(k))
        ratio = ms(frame[worst]) / sdl(worst)
        t.add("frame, highest ratio of the ten levels: level %s %s" % (worst, frame[worst].get("label", "")),
              "%.2f ms" % ms(frame[worst]), "%.2f ms raw SDL" % sdl(worst), "%.3fx" % ratio, "<= 1.10x",
              ratio <= 1.10)


def switch_rows(t, entries):
    empty = entries.get("switch_empty")
    for kind, limit in (("warm", FRAME_MS), ("cold", 50.0)):
        scenes = per_key(entries, "switch_" + kind)
        if not scenes or not empty:
            t.missing("scene switch, %s" % kind, "not measured")
            continue
        name = max(scenes, key=lambda k: ms(scenes[k]))
        value = ms(scenes[name])
        t.add("scene switch, %s texture cache (slowest of %d: %s)" % (kind, len(scenes), name), "%.2f ms" % value,
              "%.4f ms empty scene" % ms(empty), "%.0fx" % (value / ms(empty)), "<= %.1f ms" % limit, value <= limit)


def wall_rows(t, entries):
    none, ahead, on_switch = entries.get("wall/none"), entries.get("wall/read_ahead"), entries.get("wall/read_on_switch")
    if not (none and ahead and on_switch):
        t.missing("photo wall with ten photos", "not measured")
        return
    # Entering the wall is its switch (the scene built, its photos taken as read ahead) and whatever its
    # first draw costs beyond drawing what it shows (pictures given to the renderer, first-use costs):
    # measured against the same wall's next frame, which draws the same photos and the frame zooming.
    if "switch_ms" in ahead and "switch_ms" in none:
        t.add("switch into the photo wall, ten photos read ahead", "%.2f ms" % ahead["switch_ms"],
              "%.2f ms wall without photos" % none["switch_ms"], "%.2fx" % (ahead["switch_ms"] / none["switch_ms"]),
              "<= without photos (+1 ms)", ahead["switch_ms"] <= none["switch_ms"] + 1.0)
    if "later_draw_ms" in ahead:
        later = ahead["later_draw_ms"]
        t.add("photo wall's first frame, ten photos read ahead (switch + draw)", "%.1f ms" % wall_ms(ahead),
              "%.1f ms its next frame's draw" % later, "%.2fx" % (wall_ms(ahead) / later),
              "<= next frame (+1 ms), <= 16.7 ms", wall_ms(ahead) <= later + 1.0 and wall_ms(ahead) <= 16.7)
    t.note("photo wall's first frame, no photos", "%.1f ms" % wall_ms(none), "-", "-")
    t.note("photo wall's first frame, ten photos decoded as it is built", "%.1f ms" % wall_ms(on_switch),
           "%.1f ms read ahead" % wall_ms(ahead), "%.2fx" % (wall_ms(on_switch) / wall_ms(ahead)))
    # Ten photos also make the frame zoom over the wall.
    nine = entries.get("wall/read_ahead_nine")
    if nine:
        t.note("photo wall's first frame, nine photos read ahead (no frame zoom)", "%.1f ms" % wall_ms(nine),
               "%.1f ms ten" % wall_ms(ahead), "%.2fx" % (wall_ms(nine) / wall_ms(ahead)))
    if "ahead_frame_ms" in ahead:
        t.note("longest popup frame making the wall's renderer copies", "%.1f ms" % ahead["ahead_frame_ms"], "-", "-")


def picture_rows(t, entries):
    engine, fast = entries.get("load_engine"), entries.get("load_libdeflate")
    if engine and fast:
        t.note("reading all %d pack pictures (%.0f Mpx): the engine's loader vs SDL_image"
               % (engine["pictures"], engine["megapixels"]), "%.0f ms" % ms(fast), "%.0f ms" % ms(engine),
               "%.1fx faster" % (ms(engine) / ms(fast)))


def runner_rows(t, entries):
    first, version = entries.get("runner_first_frame"), entries.get("runner_version")
    if first and version:
        t.add("cold start of the headless runner to the first frame", "%.1f ms" % ms(first),
              "%.1f ms --version" % ms(version), "%.2fx" % (ms(first) / ms(version)), "<= 200 ms", ms(first) <= 200)
    else:
        t.missing("cold start of the headless runner", "not measured")
    for name, what in (("playthrough_runner", "one runner process a script"), ("playthrough", "in-process")):
        e = entries.get(name)
        if not e:
            t.missing("play-through of the ten levels (%s)" % what, "not measured")
            continue
        wall = ms(e) / 1000
        speed = e["simulated_s"] / wall
        t.add("headless play-through of the ten levels (%s)" % what, "%.2f s wall" % wall,
              "%.1f s simulated" % e["simulated_s"], "%.0fx real time" % speed, ">= 30x real time", speed >= 30)


def memory_rows(t, entries):
    e = entries.get("memory_10_playthroughs")
    if not e:
        t.missing("peak RSS over 10 play-throughs", "not measured")
        return
    t.add("peak RSS over 10 play-throughs in one process", "%.1f MB" % e["peak_rss_mb"],
          "%.1f MB after the first" % e["peak_first_mb"], "%.2fx" % (e["peak_rss_mb"] / e["peak_first_mb"]),
          "<= 150 MB", e["peak_rss_mb"] <= 150)
    heap_growth = e["heap_last_mb"] - e["heap_first_mb"]
    peak_growth = e["peak_rss_mb"] - e["peak_first_mb"]
    rest_growth = e["rss_last_mb"] - e["rss_first_mb"]
    # Growth means memory kept: heap in use that later play-throughs do not give back, or a higher peak.
    # The resident size between play-throughs moves with the allocator's free lists and is shown only.
    t.add("growth after the first play-through: heap in use; peak RSS (RSS at rest)",
          "%+.2f MB; %+.1f MB (%+.1f MB)" % (heap_growth, peak_growth, rest_growth),
          "%.2f MB; %.1f MB (%.1f MB)" % (e["heap_first_mb"], e["peak_first_mb"], e["rss_first_mb"]),
          "%.3fx; %.3fx" % (e["heap_last_mb"] / e["heap_first_mb"] if e["heap_first_mb"] else 0,
                            e["peak_rss_mb"] / e["peak_first_mb"]),
          "no growth", heap_growth <= 0.5 and peak_growth <= 2.0)
    if "photo_read_s" in e:
        ends = max(e["photos_written"] - 1, 1)  # the level photos (the diva doll's picture is the eleventh)
        t.add("the photo wall's worker time per level end (its photos read and shrunk), one play-through",
              "%.2f ms (%d decoded, %d shrunk from the written pixels)"
              % (1000 * e["photo_read_s"] / ends, e["pictures_decoded"], e["photos_shrunk_from_writes"]),
              "%.2f ms writing each photo" % (1000 * e["photo_write_s"] / e["photos_written"]),
              "%.2fx" % (e["photo_read_s"] / e["photo_write_s"] if e["photo_write_s"] else 0),
              "no photo read again", e["photos_shrunk_from_writes"] >= ends)
        t.note("the worker's reads ahead of the pack's pictures per level end (popup, wall)",
               "%.1f ms" % (1000 * (e["picture_read_s"] - e["photo_read_s"]) / ends), "-", "-")


def hitch_rows(t, entries):
    """The photo command at each level's end beside a tap on nothing at the same moment: the tap on
    "next" (both its frames), or the slowest frame of a wait in which the level takes its photo itself."""
    for wait, how in (("0", "window: written while frames go on"), ("1", "headless: each frame waits for it")):
        runs = {k.split("/")[0]: e for k, e in per_key(entries, "hitch").items() if k.endswith("/" + wait)}
        taps = {l: e for l, e in runs.items() if "nothing_ms" in e}
        if not taps:
            t.missing("photo hitch (%s)" % how, "not measured")
            continue
        over = {l: wall_ms(e) - e["nothing_ms"] for l, e in taps.items()}
        l = max(over, key=over.get)
        figure = "'next' at a level's end over a tap on nothing (%s; worst: level %s)" % (how, l)
        value, baseline = "%.1f ms" % wall_ms(taps[l]), "%.2f ms tap on nothing" % taps[l]["nothing_ms"]
        if wait == "0":
            t.add(figure, value, baseline, "+%.1f ms" % over[l], "<= +16.7 ms", over[l] <= FRAME_MS)
        else:
            # Headless replays wait for each photo's write at the frame's end so their traces stay the
            # same from run to run; a player's window does not wait.
            t.note(figure, value, baseline, "+%.1f ms" % over[l])


def real_program_rows(t, results):
    path = os.path.join(results, "real_program.json")
    if not os.path.exists(path):
        t.missing("the shipped pebbletown", "not measured")
        return
    with open(path) as f:
        real = json.load(f)
    runs, floor = real["runs"], real["runs"].get("version", {}).get("peak_mb", float("nan"))
    for name, what in (("playthrough_1_every_frame", "one headless play-through, every frame drawn"),
                       ("playthrough_1", "one headless play-through")):
        r = runs.get(name)
        if r:
            t.add("pebbletown peak RSS: %s" % what, "%.1f MB" % r["peak_mb"], "%.1f MB --version" % floor,
                  "%.1fx" % (r["peak_mb"] / floor), "<= 150 MB", r["peak_mb"] <= 150 and r["status"] == 0)
    window_rows(t, runs)
    one, ten = runs.get("playthrough_1"), runs.get("playthrough_10")
    if one:
        t.add("pebbletown peak RSS: one headless play-through, against the budget",
              "%.1f MB" % one["peak_mb"], "%.1f MB --version" % floor, "%.2fx" % (one["peak_mb"] / floor),
              "<= %d MB" % BUDGET_MB, one["peak_mb"] <= BUDGET_MB)
    for n in (10, 30):
        many = runs.get("playthrough_%d" % n)
        if one and many:
            t.add("pebbletown peak RSS: %d play-throughs in one process" % n, "%.1f MB" % many["peak_mb"],
                  "%.1f MB one play-through" % one["peak_mb"], "%.3fx" % (many["peak_mb"] / one["peak_mb"]),
                  "<= 1.01x", many["peak_mb"] <= one["peak_mb"] * 1.01 and many["status"] == 0)
    exits = real.get("exit_ms")
    if exits:
        t.add("pebbletown headless: exit after its last frame (the trace's end line to the process's end), median of 5",
              "%.1f ms" % exits["exit_ms"], "%.1f ms a whole --version run" % exits["version_ms"],
              "%.2fx" % (exits["exit_ms"] / exits["version_ms"]), "< 10 ms", exits["exit_ms"] < 10)
    big = real.get("big_screen_ms")
    if big:
        ratio = big["1920x2560"] / big["960x1280"]
        t.add("pebbletown headless, level 1 at 1920 x 2560 (4x the pixels), every frame drawn: CPU a frame, median of 3",
              "%.2f ms" % big["1920x2560"], "%.2f ms at 960 x 1280" % big["960x1280"], "%.2fx" % ratio, "<= 4.5x",
              ratio <= 4.5)
    if one and ten:
        speed = real["simulated_s"] * real["repeats"] / ten["wall_s"]
        t.add("pebbletown headless: %d play-throughs in one process" % real["repeats"], "%.1f s wall" % ten["wall_s"],
              "%.0f s simulated" % (real["simulated_s"] * real["repeats"]), "%.0fx real time" % speed,
              ">= 30x real time", speed >= 30)
        cpu = ten["cpu_s"] / ten["wall_s"]
        t.note("pebbletown CPU over those play-throughs (all threads)", "%.1f s CPU" % ten["cpu_s"],
               "%.1f s wall" % ten["wall_s"], "%.2f cores" % cpu)


def page_rows(t, results):
    """Level 1's frame replayed headless in the page (headless Chromium) beside the desktop runner."""
    path = os.path.join(results, "page_frame.json")
    if not os.path.exists(path):
        t.missing("the page: level 1's frame vs the desktop's", "not measured (REAL_PROGRAM_WINDOW=1 and a browser build)")
        return
    with open(path) as f:
        page = json.load(f)
    ratio = page["page_ms"] / page["desktop_ms"]
    t.add("the page: level 1's frame vs the desktop's (the same script headless, every frame drawn, median of %d)"
          % len(page["page_runs_ms"]), "%.2f ms" % page["page_ms"], "%.2f ms the desktop runner" % page["desktop_ms"],
          "%.2fx" % ratio, "<= 1.3x", ratio <= 1.3)


SHELL_SCENES = ("GDPRScene", "MainScene", "SelectionScene", "PopUp", "LastScene")
# The memory budget of the game, headless and in a software window (the README states it per kind).
BUDGET_MB = 64


def window_rows(t, runs):
    """The program in a window under Xvfb as it chooses to draw (--renderer auto), each figure beside the
    same run with SDL's OpenGL renderer (--renderer gpu: Mesa's software rasteriser without a GPU)."""
    def pair(name):
        return runs.get(name + "_auto"), runs.get(name + "_gpu")

    ours, gl = pair("window_demo")
    if ours and gl:
        t.add("pebbletown peak RSS: the demo in a window (Xvfb)", "%.1f MB" % ours["peak_mb"],
              "%.1f MB with OpenGL (llvmpipe)" % gl["peak_mb"], "%.2fx" % (ours["peak_mb"] / gl["peak_mb"]),
              "<= 150 MB", ours["peak_mb"] <= 150 and ours["status"] == 0)
        floor = runs.get("version", {}).get("peak_mb", float("nan"))
        t.add("pebbletown peak RSS: the demo in a software window (Xvfb), against the budget",
              "%.1f MB" % ours["peak_mb"], "%.1f MB --version" % floor, "%.2fx" % (ours["peak_mb"] / floor),
              "<= %d MB" % BUDGET_MB, ours["peak_mb"] <= BUDGET_MB and ours["status"] == 0)
        if "p99_ms" in ours:
            t.add("the demo in a window (Xvfb): every drawn frame, median / p99 / worst",
                  "%.2f / %.2f / %.2f ms" % (ours["median_ms"], ours["p99_ms"], ours["worst_ms"]),
                  "%.2f / %.2f / %.2f ms with OpenGL" % (gl.get("median_ms", 0), gl.get("p99_ms", 0), gl.get("worst_ms", 0)),
                  "%.1f %% within 8.3 ms" % (100 * ours["share_within_8_3_ms"]), "p99 <= 8.3 ms", ours["p99_ms"] <= 8.3)
            levels = [s for s in ours["enter_worst_ms"] if s not in SHELL_SCENES]
            worst_in = max((ours["enter_worst_ms"][s] for s in levels), default=0)
            worst_out = max((ours["leave_worst_ms"].get(s, 0) for s in levels), default=0)
            t.add("the demo in a window: worst frame entering / leaving a level (first 4 frames of each scene)",
                  "%.2f / %.2f ms" % (worst_in, worst_out), "%.2f ms the median frame" % ours["median_ms"],
                  "%.1fx" % (max(worst_in, worst_out) / ours["median_ms"] if ours["median_ms"] else 0),
                  "<= 16.7 ms", max(worst_in, worst_out) <= 16.7)
            for scene in levels:
                t.note("  entering / leaving %s" % scene, "%.2f / %.2f ms" % (ours["enter_worst_ms"][scene],
                       ours["leave_worst_ms"].get(scene, 0)), "-", "-")
    ours, gl = pair("window_menu_10s")
    if ours and gl:
        cores, gl_cores = ours["cpu_s"] / ours["wall_s"], gl["cpu_s"] / gl["wall_s"]
        t.add("pebbletown in a window (Xvfb), 10 s of the idle main menu: CPU (all threads)", "%.3f cores" % cores,
              "%.3f cores with OpenGL (llvmpipe)" % gl_cores, "%.2fx" % (cores / gl_cores), "<= 0.05 cores",
              cores <= 0.05)
        t.add("the same with OpenGL (llvmpipe)", "%.3f cores" % gl_cores, "-", "-", "<= 0.15 cores", gl_cores <= 0.15)
        t.note("peak RSS of that idle menu", "%.1f MB" % ours["peak_mb"], "%.1f MB with OpenGL" % gl["peak_mb"],
               "%.2fx" % (gl["peak_mb"] / ours["peak_mb"]))
    ours, gl = pair("window_level1_10s")
    if ours and gl and "frame_median_ms" in ours and "frame_median_ms" in gl:
        t.add("pebbletown in a window (Xvfb), level 1 (heaviest): frame time, median (p95)",
              "%.2f ms (%.2f)" % (ours["frame_median_ms"], ours["frame_p95_ms"]),
              "%.2f ms (%.2f) with OpenGL (llvmpipe)" % (gl["frame_median_ms"], gl["frame_p95_ms"]),
              "%.2fx" % (ours["frame_median_ms"] / gl["frame_median_ms"]), "no more than OpenGL",
              ours["frame_median_ms"] <= gl["frame_median_ms"])
        cores, gl_cores = ours["cpu_s"] / ours["wall_s"], gl["cpu_s"] / gl["wall_s"]
        t.note("pebbletown in a window (Xvfb), 10 s of level 1: CPU (all threads)", "%.2f cores" % cores,
               "%.2f cores with OpenGL (llvmpipe)" % gl_cores, "%.2fx" % (cores / gl_cores))


def engine_rows(t, png, frame):
    ours, lib = png.get("BM_DefaultEncoder"), png.get("BM_LibpngDefault")
    if ours and lib:
        speed = ms(lib) / ms(ours)
        t.add("engine: PNG encode of a synthetic frame vs libpng (the game's encoding)", "%.2f ms" % ms(ours),
              "%.2f ms" % ms(lib), "%.1fx faster" % speed, ">= 8x faster", speed >= 8)
        # A made-up frame with more fine detail than a game screen: its size is shown, the size target
        # belongs to the level photos above.
        size = ours["png_bytes"] / lib["png_bytes"]
        t.note("engine: PNG size of a synthetic frame vs libpng", "%.0f KB" % (ours["png_bytes"] / 1024),
               "%.0f KB" % (lib["png_bytes"] / 1024), "%.2fx" % size)
    eng, sdl = frame.get("BM_EngineFrame"), frame.get("BM_DirectSdlFrame")
    if eng and sdl:
        ratio = ms(eng) / ms(sdl)
        t.add("engine: frame of 300 sprites + 3 emitters vs raw SDL", "%.2f ms" % ms(eng), "%.2f ms" % ms(sdl),
              "%.3fx" % ratio, "<= 1.10x", ratio <= 1.10)


def main():
    results = sys.argv[1]
    context, png = load(results, "png_capture")
    _, frame = load(results, "frame")
    _, levels = load(results, "game_level")
    _, switches = load(results, "game_scene_switch")
    _, pictures = load(results, "game_picture")
    _, runner = load(results, "game_runner")
    _, memory = load(results, "game_memory")
    t = Table()
    level_rows(t, levels)
    switch_rows(t, switches)
    wall_rows(t, switches)
    picture_rows(t, pictures)
    runner_rows(t, runner)
    memory_rows(t, memory)
    hitch_rows(t, levels)
    real_program_rows(t, results)
    page_rows(t, results)
    engine_rows(t, png, frame)
    load_avg = context.get("load_avg", [])
    print("\nPebble Town benchmarks: %s cores at %s MHz, load average %s"
          % (context.get("num_cpus", "?"), context.get("mhz_per_cpu", "?"),
             " ".join("%.1f" % x for x in load_avg) or "?"))
    t.print()
    judged = [r for r in t.rows if r[5] != "info"]
    print("%d of %d figures meet their target" % (len(judged) - t.misses, len(judged)))


if __name__ == "__main__":
    main()
