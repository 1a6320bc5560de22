#!/usr/bin/python3
"""Generates the stand-in asset pack of Pebble Town from a manifest.

Usage: assetgen.py --manifest-dir DIR --out OUTDIR [--jobs N] [--strict]

Every *.txt file in DIR (sorted by name) lists assets, one per line (see
README.md for the format).  The pack is written into OUTDIR together with
OUTDIR/manifest-paths.txt, the sorted list of every path the pack contains.

The run is incremental: each output keeps a stamp (a hash of its entry's
meaning plus the generator's own hash) in OUTDIR/.assetgen-state.json, and an
entry whose stamp, file size and modification time still match is skipped.
Outputs of entries that left the manifest are removed.

Exit status: 0 on success, 1 on a malformed manifest, conflicting definitions
or a failed write.  A missing or failing external tool (espeak-ng, sox, lame)
logs a warning and writes a simple fallback sound instead, and without the art
set the props are plain shapes (a warning, and a word in CREDITS.txt); --strict
turns such fallbacks into exit status 1.
"""

import argparse
import colorsys
import concurrent.futures
import hashlib
import io
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import wave
import zlib
from dataclasses import dataclass, field
from xml.sax.saxutils import escape as xml_escape

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import artset  # noqa: E402
import drawings  # noqa: E402
import places  # noqa: E402

GENERATOR_VERSION = "1"
STATE_FILE = ".assetgen-state.json"
TEMP_DIR = ".assetgen-tmp"
PATHS_FILE = "manifest-paths.txt"
FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FONT_BOLD_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
CREDITS_FILE = "CREDITS.txt"

SHAPES = ("rect", "roundrect", "ellipse", "star", "ring", "frame", "hand",
          "heart", "drop", "none")

# Effect kinds with their default length in seconds.
EFFECT_DEFAULT_DUR = {
    "chime": 1.2, "sparkle": 0.9, "click": 0.05, "pop": 0.15, "drop": 0.25,
    "drops": 1.2, "trill": 1.0, "cry": 1.4, "scrub": 1.0, "shower": 1.5,
    "heartbeat": 0.9, "beep": 1.0, "camera": 0.35, "whoosh": 0.6,
    "splash": 0.7, "slurp": 0.7, "crunch": 0.5, "ding": 1.0, "fanfare": 1.4,
    "tick": 0.03, "giggle": 1.1,
}

# Peak levels (dBFS) the sounds are normalised to.  The game plays music at
# 0.7 and effects at full volume; level 1's scrub or shower loop with the cry
# over the music peaks at 0.7 * 0.32 + 0.32 + 0.13 = 0.67 of full scale, and
# a praise word over a sparkle and the music at 0.22 + 0.45 + 0.32 = 0.99
# (tools/assetgen/loudness.py measures the pack).
MUSIC_PEAK_DB = -10
EFFECT_PEAK_DB = -10
SPEECH_PEAK_DB = -7
# Effects that are meant to sit under the others: the baby's whimper is
# softer than the rewards and the praise that answer it.
EFFECT_PEAK_DB_OF = {"cry": -18}
# The praise voice: espeak-ng's American English with a warm female variant,
# a little higher and slower than the default so young children follow it;
# SPEECH_WARMTH rounds it off (more body, no hiss, a little room).
SPEECH_VOICE = ["-v", "en-us+f2", "-p", "58", "-s", "128", "-a", "120"]
SPEECH_WARMTH = ["bass", "+5", "120", "treble", "-6", "4000",
                 "lowpass", "6000", "reverb", "18", "50", "40"]

SAMPLE_RATE = 22050

# Particle description keys in the order they are written, with defaults.
# None marks a default computed from other values.
PARTICLE_DEFAULTS = [
    ("maxParticles", 120),
    ("duration", -1.0),
    ("emissionRate", None),
    ("particleLifespan", 1.0),
    ("particleLifespanVariance", 0.4),
    ("angle", 90.0),
    ("angleVariance", 360.0),
    ("speed", 150.0),
    ("speedVariance", 60.0),
    ("gravityx", 0.0),
    ("gravityy", 0.0),
    ("radialAcceleration", 0.0),
    ("tangentialAcceleration", 0.0),
    ("sourcePositionVariancex", 20.0),
    ("sourcePositionVariancey", 20.0),
    ("startParticleSize", 40.0),
    ("startParticleSizeVariance", 10.0),
    ("finishParticleSize", 10.0),
    ("finishParticleSizeVariance", 0.0),
    ("rotationStart", 0.0),
    ("rotationEnd", 0.0),
    ("startColorRed", None),
    ("startColorGreen", None),
    ("startColorBlue", None),
    ("startColorAlpha", 1.0),
    ("startColorVarianceRed", 0.2),
    ("startColorVarianceGreen", 0.2),
    ("startColorVarianceBlue", 0.2),
    ("startColorVarianceAlpha", 0.0),
    ("finishColorRed", None),
    ("finishColorGreen", None),
    ("finishColorBlue", None),
    ("finishColorAlpha", 0.0),
]
PARTICLE_KEYS = [k for k, _ in PARTICLE_DEFAULTS]
PARTICLE_INT_KEYS = {"maxParticles"}
PARTICLE_DEFAULT_COLOR = (255, 224, 112)  # a warm gold sparkle


def log(msg):
    print("assetgen: " + msg, file=sys.stderr, flush=True)


# ---------------------------------------------------------------------------
# Manifest reading
# ---------------------------------------------------------------------------

class ManifestError(Exception):
    pass


@dataclass
class Token:
    text: str
    # Number of leading characters that were not inside quotes or escaped.
    # "key=value" is an option only when its "key=" part is unquoted, so a
    # quoted positional field may contain "=".
    plain_prefix: int


def tokenize(line):
    """Splits a line like a POSIX shell: whitespace separates fields, double
    quotes (with \\" and \\\\ escapes), single quotes and backslash escapes
    group characters, and '#' at the start of a field begins a comment."""
    tokens = []
    i, n = 0, len(line)
    while True:
        while i < n and line[i] in " \t\r\n":
            i += 1
        if i >= n or line[i] == "#":
            return tokens
        text = []
        plain = None
        while i < n and line[i] not in " \t\r\n":
            c = line[i]
            if c == '"':
                plain = len(text) if plain is None else plain
                i += 1
                while True:
                    if i >= n:
                        raise ManifestError("unterminated double quote")
                    c = line[i]
                    if c == '"':
                        i += 1
                        break
                    if c == "\\" and i + 1 < n and line[i + 1] in '"\\':
                        text.append(line[i + 1])
                        i += 2
                        continue
                    text.append(c)
                    i += 1
            elif c == "'":
                plain = len(text) if plain is None else plain
                end = line.find("'", i + 1)
                if end < 0:
                    raise ManifestError("unterminated single quote")
                text.append(line[i + 1:end])
                i = end + 1
            elif c == "\\":
                plain = len(text) if plain is None else plain
                if i + 1 >= n:
                    raise ManifestError("backslash at end of line")
                text.append(line[i + 1])
                i += 2
            else:
                text.append(c)
                i += 1
        s = "".join(text)
        tokens.append(Token(s, len(s) if plain is None else plain))


OPTION_RE = re.compile(r"([A-Za-z][A-Za-z0-9_]*)=")


def split_fields(tokens):
    """Returns (positional texts, {option: value}); options follow the
    positional fields."""
    positional, options = [], {}
    for tok in tokens:
        m = OPTION_RE.match(tok.text)
        if m and m.end() <= tok.plain_prefix:
            key = m.group(1)
            if key in options:
                raise ManifestError("option '%s' given twice" % key)
            options[key] = tok.text[m.end():]
        else:
            if options:
                raise ManifestError(
                    "field '%s' after the key=value options" % tok.text)
            positional.append(tok.text)
    return positional, options


def check_path(path, extensions=None):
    """Validates an asset path: relative, '/'-separated, no '.' or '..'
    components, and one of the given extensions."""
    if not path:
        raise ManifestError("empty path")
    if path.startswith("/") or "\\" in path or re.match(r"[A-Za-z]:", path):
        raise ManifestError("path '%s' must be relative with '/' separators"
                            % path)
    if any(ord(c) < 32 for c in path):
        raise ManifestError("path %r contains control characters" % path)
    parts = path.split("/")
    if any(p in ("", ".", "..") for p in parts):
        raise ManifestError("path '%s' has an empty, '.' or '..' component"
                            % path)
    if path in (PATHS_FILE, CREDITS_FILE) or parts[0].startswith(".assetgen"):
        raise ManifestError("path '%s' is reserved for the generator" % path)
    if extensions and not path.lower().endswith(extensions):
        raise ManifestError("path '%s' must end with %s"
                            % (path, " or ".join(extensions)))
    return path


def parse_int(text, what, lo, hi):
    try:
        v = int(text, 10)
    except ValueError:
        raise ManifestError("%s '%s' is not a whole number" % (what, text))
    if not lo <= v <= hi:
        raise ManifestError("%s %d is outside %d..%d" % (what, v, lo, hi))
    return v


def parse_float(text, what, lo=None, hi=None):
    try:
        v = float(text)
    except ValueError:
        raise ManifestError("%s '%s' is not a number" % (what, text))
    if not math.isfinite(v):
        raise ManifestError("%s '%s' is not a finite number" % (what, text))
    if (lo is not None and v < lo) or (hi is not None and v > hi):
        raise ManifestError("%s %s is outside %s..%s" % (what, text, lo, hi))
    return v


def parse_color(text):
    t = text[1:] if text.startswith("#") else text
    if not re.fullmatch(r"[0-9A-Fa-f]{6}", t):
        raise ManifestError("color '%s' is not RRGGBB hex" % text)
    return "%06X" % int(t, 16)


def parse_bool(text, what):
    t = text.lower()
    if t in ("yes", "true", "1", "on"):
        return True
    if t in ("no", "false", "0", "off"):
        return False
    raise ManifestError("%s '%s' is not yes or no" % (what, text))


def check_options(options, allowed):
    for key in options:
        if key not in allowed:
            raise ManifestError("unknown option '%s' (allowed: %s)"
                                % (key, ", ".join(sorted(allowed)) or "none"))


def need_fields(pos, count, usage):
    if len(pos) != count:
        raise ManifestError("expected: %s" % usage)


@dataclass
class Entry:
    kind: str          # image, atlas, particle, speech, effect, music, ptex
    path: str          # the manifest path (plist for atlas/particle)
    params: dict
    where: str         # "file:line"
    implicit: bool = False
    outputs: list = field(default_factory=list)

    @property
    def key(self):
        """Canonical meaning of the entry: equal keys mean identical assets."""
        return json.dumps([self.kind, self.path, self.params], sort_keys=True)


def parse_box(opts, key, default):
    """A box X0,Y0,X1,Y1 in fractions of the picture (y down)."""
    if key not in opts:
        return default
    parts = opts[key].split(",")
    if len(parts) != 4:
        raise ManifestError("%s '%s' is not X0,Y0,X1,Y1" % (key, opts[key]))
    box = [parse_float(v, key, 0.0, 1.0) for v in parts]
    if box[2] <= box[0] or box[3] <= box[1]:
        raise ManifestError("%s '%s' is empty" % (key, opts[key]))
    return box


def parse_image(pos, opts):
    usage = ('image "PATH.png" W H [shape=...] [color=RRGGBB] '
             '[alpha=0-255] [label=no] [art=CODE] [card=yes] [fit=stretch] '
             '[draw=NAME] [text="WORDS"] [ink=RRGGBB] [textbox=X0,Y0,X1,Y1] '
             '[artbox=X0,Y0,X1,Y1] [args="K=V ..."] [frame="PATH.png"] '
             '[shift=DX,DY] [pair=yes] [scene=NAME view=X0,Y0,X1,Y1]')
    need_fields(pos, 3, usage)
    check_options(opts, {"shape", "color", "alpha", "label", "art", "card",
                         "fit", "draw", "text", "ink", "textbox", "artbox",
                         "args", "frame", "shift", "pair", "scene", "view"})
    path = check_path(pos[0], (".png",))
    w = parse_int(pos[1], "width", 1, 8192)
    h = parse_int(pos[2], "height", 1, 8192)
    shape = opts.get("shape", "rect")
    if shape not in SHAPES:
        raise ManifestError("unknown shape '%s' (one of %s)"
                            % (shape, ", ".join(SHAPES)))
    art = opts.get("art")
    if art is not None and not re.fullmatch(r"[0-9a-f]{2,6}(-[0-9a-f]{2,6})*",
                                             art):
        raise ManifestError("art '%s' is not a code point name like 1f34e"
                            % art)
    fit = opts.get("fit", "contain")
    if fit not in ("contain", "stretch"):
        raise ManifestError("fit '%s' is neither contain nor stretch" % fit)
    draw = opts.get("draw")
    if draw is not None and draw not in drawings.DRAWINGS:
        raise ManifestError("unknown drawing '%s' (one of %s)"
                            % (draw, ", ".join(sorted(drawings.DRAWINGS))))
    args = {}
    for item in opts.get("args", "").split():
        key, eq, value = item.partition("=")
        if not eq or not key:
            raise ManifestError("args item '%s' is not key=value" % item)
        args[key] = value
    frame = opts.get("frame")
    if frame is not None:
        check_path(frame, (".png",))
        if draw is None:
            raise ManifestError("frame= places a drawing's arguments: it needs "
                                "draw=NAME")
    shift = [0, 0]
    if "shift" in opts:
        parts = opts["shift"].split(",")
        if len(parts) != 2:
            raise ManifestError("shift '%s' is not DX,DY" % opts["shift"])
        shift = [parse_int(v, "shift", -8192, 8192) for v in parts]
    scene, view = opts.get("scene"), None
    if (scene is None) != ("view" not in opts):
        raise ManifestError("scene= and view= go together")
    if scene is not None:
        check_scene_name(scene)
        view = parse_view(opts["view"])
    params = {
        "w": w, "h": h, "shape": shape, "args": args, "shift": shift,
        "textbox": parse_box(opts, "textbox", [0.08, 0.15, 0.92, 0.85]),
        "artbox": parse_box(opts, "artbox", [0.0, 0.0, 1.0, 1.0]),
        "color": parse_color(opts["color"]) if "color" in opts else None,
        "alpha": parse_int(opts.get("alpha", "255"), "alpha", 0, 255),
        "label": parse_bool(opts.get("label", "yes"), "label"),
        "art": art, "fit": fit, "draw": draw,
        "card": parse_bool(opts.get("card", "no"), "card"),
        "pair": parse_bool(opts.get("pair", "no"), "pair"),
        "text": opts.get("text"),
        "ink": parse_color(opts["ink"]) if "ink" in opts else None,
        # A miniature of a level's screen: the layer lines of that scene,
        # filled in by plan() with the pictures they show.
        "scene": scene, "view": view, "layers": [],
    }
    if frame is not None:
        params["frame"] = frame
    return Entry("image", path, params, "")


def check_scene_name(name):
    if not re.fullmatch(r"[A-Za-z0-9_-]+", name):
        raise ManifestError("scene name '%s' is not letters, digits, - and _"
                            % name)
    return name


def parse_view(text):
    """A window X0,Y0,X1,Y1 of the screen in world points (y up)."""
    parts = text.split(",")
    if len(parts) != 4:
        raise ManifestError("view '%s' is not X0,Y0,X1,Y1" % text)
    v = [parse_float(t, "view", -8192, 8192) for t in parts]
    if v[2] <= v[0] or v[3] <= v[1]:
        raise ManifestError("view '%s' is empty" % text)
    return v


def parse_layer(pos, opts):
    """One picture of a scene that a miniature shows, where the level's
    screen shows it: its centre in world points, its node scale and
    clockwise turn.  Layers of one scene are drawn in manifest order."""
    need_fields(pos, 4, 'layer SCENE "PATH.png" X Y [scale=S|SX,SY] '
                        '[rot=DEGREES]')
    check_options(opts, {"scale", "rot"})
    name = check_scene_name(pos[0])
    path = check_path(pos[1], (".png",))
    at = [parse_float(pos[2], "x", -8192, 8192),
          parse_float(pos[3], "y", -8192, 8192)]
    scale = [1.0, 1.0]
    if "scale" in opts:
        parts = opts["scale"].split(",")
        if len(parts) not in (1, 2):
            raise ManifestError("scale '%s' is not S or SX,SY" % opts["scale"])
        scale = [parse_float(t, "scale", 0.01, 100) for t in parts] * (
            2 // len(parts))
    rot = parse_float(opts.get("rot", "0"), "rot", -360, 360)
    return Entry("layer", name, {"path": path, "at": at, "scale": scale,
                                 "rot": rot}, "")


# How an atlas's frames differ: a number and a growing bar, bites taken
# out of a food, juice running down, or a glass filling up.
ATLAS_LOOKS = ("numbers", "bites", "stream", "glass")


def parse_atlas(pos, opts):
    usage = 'atlas "PATH.plist" FW FH FRAME1 [FRAME2 ...] [color=RRGGBB] [shape=...]'
    if len(pos) < 4:
        raise ManifestError("expected: %s" % usage)
    check_options(opts, {"color", "shape", "art", "look"})
    path = check_path(pos[0], (".plist",))
    fw = parse_int(pos[1], "frame width", 1, 4096)
    fh = parse_int(pos[2], "frame height", 1, 4096)
    frames = pos[3:]
    seen = set()
    for f in frames:
        if not f or any(ord(c) < 32 for c in f):
            raise ManifestError("bad frame name %r" % f)
        if f in seen:
            raise ManifestError("frame '%s' listed twice" % f)
        seen.add(f)
    shape = opts.get("shape", "roundrect")
    if shape not in SHAPES:
        raise ManifestError("unknown shape '%s'" % shape)
    look = opts.get("look", "numbers")
    if look not in ATLAS_LOOKS:
        raise ManifestError("unknown look '%s' (one of %s)"
                            % (look, ", ".join(ATLAS_LOOKS)))
    return Entry("atlas", path, {
        "fw": fw, "fh": fh, "frames": frames, "shape": shape,
        "art": opts.get("art"), "look": look,
        "color": parse_color(opts["color"]) if "color" in opts else None,
    }, "")


def parse_particle(pos, opts):
    need_fields(pos, 1, 'particle "PATH.plist" [texture="REL.png"] '
                        '[color=RRGGBB] [key=value ...]')
    path = check_path(pos[0], (".plist",))
    params = {"color": parse_color(opts["color"]) if "color" in opts else None,
              "texture": None, "values": {}, "unknown": []}
    if "texture" in opts:
        tex = opts["texture"]
        check_path(tex, (".png",))
        params["texture"] = tex
    for key, text in opts.items():
        if key in ("color", "texture"):
            continue
        if key in PARTICLE_INT_KEYS:
            params["values"][key] = parse_int(text, key, 1, 100000)
        elif key in PARTICLE_KEYS:
            params["values"][key] = parse_float(text, key)
        else:
            # Extra keys go into the description as written; a number stays
            # a number.
            try:
                v = parse_float(text, key)
                params["values"][key] = int(v) if re.fullmatch(
                    r"[+-]?\d+", text) else v
            except ManifestError:
                params["values"][key] = text
            params["unknown"].append(key)
    if params["values"].get("particleLifespanVariance", 1.0) <= 0:
        raise ManifestError("particleLifespanVariance must be > 0 (a burst "
                            "with particle life 0 lives on the variance)")
    if params["values"].get("particleLifespan", 1.0) < 0:
        raise ManifestError("particleLifespan must not be negative")
    return Entry("particle", path, params, "")


def parse_sound(pos, opts):
    usage = ('sound "PATH" speech "TEXT"  or  '
             'sound "PATH" effect KIND [dur=SECONDS]')
    if len(pos) < 2:
        raise ManifestError("expected: %s" % usage)
    path = check_path(pos[0])
    mode = pos[1]
    if mode == "speech":
        need_fields(pos, 3, usage)
        check_options(opts, set())
        text = pos[2].strip()
        if not text:
            raise ManifestError("speech text is empty")
        return Entry("speech", path, {"text": text}, "")
    if mode == "effect":
        need_fields(pos, 3, usage)
        check_options(opts, {"dur"})
        kind = pos[2]
        if kind not in EFFECT_DEFAULT_DUR:
            raise ManifestError("unknown effect '%s' (one of %s)"
                                % (kind, ", ".join(sorted(EFFECT_DEFAULT_DUR))))
        dur = EFFECT_DEFAULT_DUR[kind]
        if "dur" in opts:
            dur = parse_float(opts["dur"], "dur", 0.01, 60.0)
        return Entry("effect", path, {"effect": kind, "dur": dur}, "")
    raise ManifestError("sound type '%s' is neither speech nor effect; "
                        "expected: %s" % (mode, usage))


def parse_music(pos, opts):
    need_fields(pos, 1, 'music "PATH.mp3"')
    check_options(opts, set())
    return Entry("music", check_path(pos[0], (".mp3",)), {}, "")


PARSERS = {"image": parse_image, "atlas": parse_atlas,
           "particle": parse_particle, "sound": parse_sound,
           "music": parse_music, "layer": parse_layer}


def parse_line(line):
    """Returns an Entry, or None for a blank or comment line."""
    tokens = tokenize(line)
    if not tokens:
        return None
    kind = tokens[0].text
    if kind not in PARSERS or tokens[0].plain_prefix != len(kind):
        raise ManifestError("unknown entry type '%s' (one of %s)"
                            % (kind, ", ".join(PARSERS)))
    pos, opts = split_fields(tokens[1:])
    return PARSERS[kind](pos, opts)


def entry_outputs(e):
    if e.kind == "layer":
        return []
    if e.kind == "atlas":
        return [e.path[:-len(".plist")] + ".png", e.path]
    return [e.path]


def particle_texture_path(e):
    """Pack path of the particle's texture and the name written into the
    description (relative to the plist's folder)."""
    folder, base = os.path.split(e.path)
    rel = e.params["texture"] or (base[:-len(".plist")] + "-particle.png")
    return (folder + "/" + rel if folder else rel), rel


def read_manifests(manifest_dir):
    """Reads every *.txt in the directory; returns (entries, errors)."""
    entries, errors = [], []
    try:
        names = sorted(n for n in os.listdir(manifest_dir)
                       if n.endswith(".txt"))
    except OSError as ex:
        return [], ["cannot read manifest directory '%s': %s"
                    % (manifest_dir, ex.strerror or ex)]
    if not names:
        log("warning: no *.txt manifest files in '%s'" % manifest_dir)
    for name in names:
        fname = os.path.join(manifest_dir, name)
        try:
            with open(fname, "rb") as f:
                data = f.read()
        except OSError as ex:
            errors.append("%s: cannot read: %s" % (fname, ex.strerror or ex))
            continue
        try:
            text = data.decode("utf-8")
        except UnicodeDecodeError as ex:
            line = data[:ex.start].count(b"\n") + 1
            errors.append("%s:%d: not valid UTF-8" % (fname, line))
            continue
        for number, line in enumerate(text.splitlines(), 1):
            where = "%s:%d" % (fname, number)
            try:
                e = parse_line(line)
            except ManifestError as ex:
                errors.append("%s: %s" % (where, ex))
                continue
            if e is not None:
                e.where = where
                e.outputs = entry_outputs(e)
                entries.append(e)
    return entries, errors


def place_in_frames(jobs, layout):
    """The drawings whose places the manifest writes in another picture
    (frame=PATH, values "@V"): turns those values into places in their own
    picture, by where the layout export puts the two (places.py). Returns
    the errors."""
    sizes = {e.path: (e.params["w"], e.params["h"])
             for e in jobs if e.kind == "image"}
    errors = []
    for e in jobs:
        frame = e.params.get("frame") if e.kind == "image" else None
        if not frame:
            continue
        if layout is None:
            errors.append("%s: %s: frame=%s needs the layout export (--layout)"
                          % (e.where, e.path, frame))
            continue
        try:
            e.params["args"] = places.in_frame(
                layout, sizes, e.path, frame, e.params["args"],
                drawings.PLACES[e.params["draw"]])
        except places.PlaceError as ex:
            errors.append("%s: %s: %s" % (e.where, e.path, ex))
    return errors


def plan(entries):
    """Merges entries into the list of jobs; returns (jobs, errors).
    Identical duplicates collapse into one job; two different definitions
    of one output path are an error.  A particle whose texture no entry
    makes gets a generated soft particle picture there."""
    owner = {}    # output path -> Entry
    jobs, errors = [], []
    seen_keys = set()
    layers = [e for e in entries if e.kind == "layer"]
    entries = [e for e in entries if e.kind != "layer"]
    for e in entries:
        clash = None
        for out in e.outputs:
            other = owner.get(out)
            if other is not None and other.key != e.key:
                clash = (out, other)
                break
        if clash:
            errors.append("%s: '%s' is already defined differently at %s"
                          % (e.where, clash[0], clash[1].where))
            continue
        if e.key in seen_keys:
            continue
        seen_keys.add(e.key)
        for out in e.outputs:
            owner[out] = e
        jobs.append(e)
    for e in list(jobs):
        if e.kind != "particle":
            continue
        tex_path, _ = particle_texture_path(e)
        if tex_path not in owner:
            t = Entry("ptex", tex_path, {}, e.where, implicit=True,
                      outputs=[tex_path])
            owner[tex_path] = t
            jobs.append(t)
    errors += attach_layers(jobs, layers, owner)
    # A file cannot also be a folder of another file.
    folders = {}
    for out, e in owner.items():
        parts = out.split("/")
        for i in range(1, len(parts)):
            folders.setdefault("/".join(parts[:i]), e)
    for out, e in owner.items():
        if out in folders:
            errors.append("%s: '%s' is also a folder of an asset from %s"
                          % (e.where, out, folders[out].where))
    return jobs, errors


def attach_layers(jobs, layers, owner):
    """Gives each miniature (an image with scene=) the layers of its scene,
    each with the key of the entry that makes its picture, so a change of a
    backdrop or a character remakes the miniatures that show it.  A layer
    shows a plain picture of the manifest, not another miniature."""
    errors = []
    scenes = {}
    for layer in layers:
        scenes.setdefault(layer.path, []).append(layer)
    for e in jobs:
        if e.kind != "image" or e.params["scene"] is None:
            continue
        name = e.params["scene"]
        if name not in scenes:
            errors.append("%s: %s: no layer lines for scene '%s'"
                          % (e.where, e.path, name))
            continue
        shown = []
        for layer in scenes[name]:
            p = layer.params
            source = owner.get(p["path"])
            if source is None or source.kind != "image" or \
                    source.params["scene"] is not None:
                errors.append("%s: layer '%s' of scene '%s' is no plain "
                              "picture of the manifest"
                              % (layer.where, p["path"], name))
                continue
            shown.append(dict(p, source=hashlib.sha256(
                source.key.encode("utf-8")).hexdigest()[:16]))
        e.params["layers"] = shown
    return errors


def is_miniature(e):
    return e.kind == "image" and e.params["scene"] is not None


# ---------------------------------------------------------------------------
# Writing helpers
# ---------------------------------------------------------------------------

def atomic_write(final_path, writer):
    """Calls writer(tmp_path), then renames the temporary file over the
    target so a reader never sees a half-written asset."""
    folder = os.path.dirname(final_path)
    os.makedirs(folder, exist_ok=True)
    fd, tmp = tempfile.mkstemp(prefix=".tmp-", dir=folder)
    os.close(fd)
    try:
        writer(tmp)
        os.chmod(tmp, 0o644)
        os.replace(tmp, final_path)
    except BaseException:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        raise


def write_bytes(final_path, data):
    def w(tmp):
        with open(tmp, "wb") as f:
            f.write(data)
    atomic_write(final_path, w)


def path_hash(path):
    return int.from_bytes(hashlib.sha256(path.encode("utf-8")).digest()[:8],
                          "big")


def default_color(path):
    """A soft colour picked by the path, so pictures differ from each other."""
    h = path_hash(path)
    hue = (h % 360) / 360.0
    sat = 0.34 + ((h >> 12) % 20) / 100.0
    val = 0.88 + ((h >> 24) % 9) / 100.0
    r, g, b = colorsys.hsv_to_rgb(hue, sat, val)
    return (round(r * 255), round(g * 255), round(b * 255))


def hex_rgb(text):
    v = int(text, 16)
    return ((v >> 16) & 255, (v >> 8) & 255, v & 255)


def mix(c, other, t):
    return tuple(round(a + (b - a) * t) for a, b in zip(c, other))


def luminance(c):
    r, g, b = (x / 255.0 for x in c)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


# ---------------------------------------------------------------------------
# Pictures
# ---------------------------------------------------------------------------

_fonts = {}


def font(size, bold=False):
    from PIL import ImageFont
    key = (size, bold)
    if key not in _fonts:
        try:
            _fonts[key] = ImageFont.truetype(
                FONT_BOLD_PATH if bold else FONT_PATH, size)
        except OSError:
            _fonts[key] = ImageFont.load_default()
    return _fonts[key]


def unit_polygon(shape):
    """Outline points of star, heart and drop in a unit box (y down)."""
    pts = []
    if shape == "star":
        for k in range(10):
            a = math.radians(-90 + 36 * k)
            r = 1.0 if k % 2 == 0 else 0.52
            pts.append((r * math.cos(a), r * math.sin(a)))
    elif shape == "heart":
        for k in range(120):
            t = 2 * math.pi * k / 120
            pts.append((16 * math.sin(t) ** 3,
                        -(13 * math.cos(t) - 5 * math.cos(2 * t)
                          - 2 * math.cos(3 * t) - math.cos(4 * t))))
    elif shape == "drop":
        for k in range(120):
            t = 2 * math.pi * k / 120
            pts.append((math.sin(t) * math.sin(t / 2), -math.cos(t)))
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
    return [((x - x0) / (x1 - x0), (y - y0) / (y1 - y0)) for x, y in pts]


# Pointing hand (index finger up) as rounded boxes in a unit box:
# (x0, y0, x1, y1, corner radius as a fraction of the smaller side).
HAND_PARTS = [
    (0.18, 0.44, 0.88, 0.98, 0.20),   # palm
    (0.30, 0.02, 0.56, 0.66, 0.13),   # index finger
    (0.52, 0.30, 0.72, 0.64, 0.10),   # middle finger, folded
    (0.68, 0.36, 0.88, 0.66, 0.09),   # ring finger, folded
    (0.02, 0.50, 0.40, 0.74, 0.12),   # thumb
]


def shape_mask(shape, W, H, d):
    """8-bit coverage of the shape drawn into a W x H box shrunk by d
    pixels on every side (d > 0 gives the fill inside the outline)."""
    from PIL import Image, ImageDraw, ImageFilter
    m = Image.new("L", (W, H), 0)
    dr = ImageDraw.Draw(m)
    box = [d, d, W - 1 - d, H - 1 - d]
    if box[2] <= box[0] or box[3] <= box[1]:
        return m
    small = min(W, H)
    if shape == "rect":
        dr.rectangle(box, fill=255)
    elif shape == "roundrect":
        dr.rounded_rectangle(box, radius=max(0, small * 0.22 - d), fill=255)
    elif shape == "ellipse":
        dr.ellipse(box, fill=255)
    elif shape == "ring":
        dr.ellipse(box, fill=255)
        hw, hh = W * 0.27 + d, H * 0.27 + d
        dr.ellipse([W / 2 - hw, H / 2 - hh, W / 2 + hw, H / 2 + hh], fill=0)
    elif shape == "frame":
        t = small * 0.14
        dr.rounded_rectangle(box, radius=max(0, small * 0.12 - d), fill=255)
        hole = [t - d, t - d, W - 1 - t + d, H - 1 - t + d]
        if hole[2] > hole[0] and hole[3] > hole[1]:
            dr.rounded_rectangle(hole, radius=small * 0.05, fill=0)
    elif shape == "hand":
        for x0, y0, x1, y1, r in HAND_PARTS:
            b = [x0 * W + d, y0 * H + d, x1 * W - d, y1 * H - d]
            if b[2] > b[0] and b[3] > b[1]:
                dr.rounded_rectangle(b, radius=max(0, r * small - d), fill=255)
    elif shape in ("star", "heart", "drop"):
        bw, bh = box[2] - box[0], box[3] - box[1]
        pts = [(box[0] + x * bw, box[1] + y * bh)
               for x, y in unit_polygon(shape)]
        dr.polygon(pts, fill=255)
        if shape == "star":
            # Blur and threshold rounds the star's points and inner corners.
            m = m.filter(ImageFilter.GaussianBlur(small * 0.035))
            m = m.point(lambda v: 255 if v >= 128 else 0)
    return m


def supersample_factor(shape, w, h):
    if shape in ("rect", "none"):
        return 1
    return max(2, min(4, 2600 // max(w, h)))


def draw_text_block(img, lines, center, color, stroke_color):
    """Draws centred lines of (text, font) with a soft contrasting rim,
    compositing straight alpha correctly over transparent pixels."""
    from PIL import Image, ImageDraw
    cx, cy = center
    metrics = []
    total = 0
    for text, fnt in lines:
        l, t, r, b = fnt.getbbox(text)
        metrics.append((r - l, b - t))
        total += b - t
    gap = 2
    total += gap * (len(lines) - 1)
    y = cy - total / 2
    for (text, fnt), (tw, th) in zip(lines, metrics):
        sw = max(1, round(fnt.size / 10))
        pad = sw + 2
        x0 = int(cx - tw / 2) - pad
        y0 = int(y) - pad
        x1 = int(cx + tw / 2) + pad + 1
        y1 = int(y + th) + pad + 1
        x0c, y0c = max(0, x0), max(0, y0)
        x1c, y1c = min(img.width, x1), min(img.height, y1)
        if x1c > x0c and y1c > y0c:
            rim = Image.new("L", (x1 - x0, y1 - y0), 0)
            ink = Image.new("L", (x1 - x0, y1 - y0), 0)
            pos = ((x1 - x0) / 2, (y1 - y0) / 2)
            ImageDraw.Draw(rim).text(pos, text, font=fnt, fill=255,
                                     anchor="mm", stroke_width=sw,
                                     stroke_fill=255)
            ImageDraw.Draw(ink).text(pos, text, font=fnt, fill=255,
                                     anchor="mm")
            crop = (x0c - x0, y0c - y0, x1c - x0, y1c - y0)
            region = img.crop((x0c, y0c, x1c, y1c))
            for mask, col in ((rim, stroke_color), (ink, color)):
                layer = Image.new("RGBA", region.size, col + (0,))
                layer.putalpha(mask.crop(crop).point(lambda v: v * 200 // 255)
                               if mask is rim else mask.crop(crop))
                region = Image.alpha_composite(region, layer)
            img.paste(region, (x0c, y0c))
        y += th + gap


def label_colors(base):
    if luminance(base) > 0.5:
        return mix(base, (0, 0, 0), 0.72), mix(base, (255, 255, 255), 0.65)
    return (255, 255, 250), mix(base, (0, 0, 0), 0.55)


def fit_font(text, size, max_w, bold=False):
    while size > 7 and font(size, bold).getlength(text) > max_w:
        size -= 1
    f = font(size, bold)
    return f if f.getlength(text) <= max_w else None


def add_label(img, path, base_rgb, center=None, max_frac=0.9):
    w, h = img.size
    name = path.rsplit("/", 1)[-1]
    folder = path.rsplit("/", 2)[-2] if "/" in path else ""
    size = max(8, min(24, round(min(w * 0.12, h * 0.25))))
    f = fit_font(name, size, w * max_frac)
    if f is None or f.size * 1.3 > h * 0.9:
        return
    lines = [(name, f)]
    if folder:
        sub = fit_font(folder, round(f.size * 0.7), w * max_frac)
        if sub is not None and sub.size >= 9 \
                and (f.size + sub.size) * 1.4 <= h * 0.6:
            lines.append((folder, sub))
    text_rgb, rim_rgb = label_colors(base_rgb)
    draw_text_block(img, lines, center or (w / 2, h / 2), text_rgb, rim_rgb)


def render_shape(w, h, shape, base, alpha=255):
    """RGBA picture of the filled shape with a darker outline, a soft
    top-to-bottom shading and transparent surroundings."""
    from PIL import Image, ImageChops, ImageDraw, ImageFilter
    if shape == "none":
        return Image.new("RGBA", (w, h), (0, 0, 0, 0))
    s = supersample_factor(shape, w, h)
    outline_px = max(1, min(10, round(min(w, h) * 0.04)))
    outer = shape_mask(shape, w * s, h * s, 0)
    inner = shape_mask(shape, w * s, h * s, outline_px * s)
    if s > 1:
        outer, inner = outer.reduce(s), inner.reduce(s)
    top = mix(base, (255, 255, 255), 0.35)
    bottom = mix(base, (0, 0, 0), 0.05)
    grad = Image.linear_gradient("L").resize((w, h))
    fill = Image.composite(Image.new("RGB", (w, h), bottom),
                           Image.new("RGB", (w, h), top), grad)
    small = min(w, h)
    if shape in ("rect", "frame") and small >= 200:
        # Soft polka dots make large backgrounds look playful.
        dots = ImageDraw.Draw(fill)
        dot = mix(base, (255, 255, 255), 0.22)
        step = max(40, small // 7)
        r = step * 0.16
        for row, y in enumerate(range(step // 2, h, step)):
            off = step // 2 if row % 2 else 0
            for x in range(off + step // 4, w, step):
                dots.ellipse([x - r, y - r, x + r, y + r], fill=dot)
    if shape in ("ellipse", "roundrect", "heart", "drop", "star", "hand") \
            and small >= 24:
        # A gentle gloss in the upper left.
        gloss = Image.new("L", (w, h), 0)
        ImageDraw.Draw(gloss).ellipse(
            [w * 0.16, h * 0.08, w * 0.52, h * 0.34], fill=80)
        gloss = gloss.filter(ImageFilter.GaussianBlur(small * 0.04))
        gloss = ImageChops.multiply(gloss, inner)
        fill.paste((255, 255, 255), mask=gloss)
    outline_rgb = mix(base, (0, 0, 0), 0.35)
    rgb = Image.new("RGB", (w, h), outline_rgb)
    rgb.paste(fill, mask=inner)
    if shape == "hand" and small >= 24:
        creases = ImageDraw.Draw(rgb)
        lw = max(1, outline_px // 2)
        for x, y0, y1 in ((0.54, 0.36, 0.52), (0.70, 0.40, 0.56)):
            creases.line([x * w, y0 * h, x * w, y1 * h], fill=outline_rgb,
                         width=lw)
    if alpha < 255:
        outer = outer.point(lambda v: v * alpha // 255)
    img = rgb.convert("RGBA")
    img.putalpha(outer)
    return img


# PNG colour type and channels of each pixel format the pictures come in.
PNG_COLOR_TYPES = {"RGBA": (6, 4), "RGB": (2, 3), "LA": (4, 2), "L": (0, 1)}


def png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data
            + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def png_bytes(img):
    """The picture as a PNG of the same pixel format (RGBA stays RGBA),
    rows unfiltered and deflated at zlib's best: the drawn pictures are flat
    colours and smooth edges, where row filters mostly add noise for deflate
    to store; this is about a quarter smaller than Pillow's adaptive filters
    at level 4, and quicker to read. Other formats go through Pillow at its
    smallest."""
    kind = PNG_COLOR_TYPES.get(img.mode)
    if kind is None:
        out = io.BytesIO()
        img.save(out, "PNG", optimize=True)
        return out.getvalue()
    color_type, channels = kind
    w, h = img.size
    pixels = img.tobytes()
    stride = w * channels
    rows = b"".join(b"\x00" + pixels[y * stride:(y + 1) * stride]
                    for y in range(h))
    deflate = zlib.compressobj(9, zlib.DEFLATED, 15, 9)
    idat = deflate.compress(rows) + deflate.flush()
    header = struct.pack(">IIBBBBB", w, h, 8, color_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
            + png_chunk(b"IDAT", idat) + png_chunk(b"IEND", b""))


def save_png(img, final_path):
    write_bytes(final_path, png_bytes(img))


WORDS_FONT_PATH = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf"


def words_font(size):
    """The rounded font of the screens' words, DejaVu Sans Bold without it."""
    from PIL import ImageFont
    key = ("words", size)
    if key not in _fonts:
        try:
            _fonts[key] = ImageFont.truetype(WORDS_FONT_PATH, size)
        except OSError:
            _fonts[key] = font(size, bold=True)
    return _fonts[key]


def draw_words(img, text, box, ink):
    """Writes the lines of text ('|' breaks a line) as large as they fit in
    box (fractions x0, y0, x1, y1 of the picture), centred, in ink with a
    white rim so they read on any colour."""
    from PIL import ImageDraw
    w, h = img.size
    x0, y0, x1, y1 = box[0] * w, box[1] * h, box[2] * w, box[3] * h
    lines = text.split("|")
    size = max(8, round((y1 - y0) / len(lines) / 1.25))
    while size > 8:
        f = words_font(size)
        widest = max(f.getlength(line) for line in lines)
        if widest <= x1 - x0:
            break
        size -= 1
    f = words_font(size)
    rim = max(1, round(size / 9))
    step = size * 1.25
    top = (y0 + y1) / 2 - step * (len(lines) - 1) / 2
    dr = ImageDraw.Draw(img)
    for i, line in enumerate(lines):
        dr.text(((x0 + x1) / 2, top + i * step), line, font=f, anchor="mm",
                fill=ink + (255,), stroke_width=rim,
                stroke_fill=(255, 255, 255, 255))


def soft_card(w, h, base):
    """A light rounded card with a white rim and a soft shadow below it,
    filling the picture: the face of a button."""
    from PIL import Image, ImageDraw, ImageFilter
    s = min(w, h)
    pad = max(1, round(s * 0.05))
    drop = max(1, round(s * 0.035))
    radius = s * 0.2
    shadow = Image.new("L", (w, h), 0)
    ImageDraw.Draw(shadow).rounded_rectangle(
        [pad, pad + drop, w - 1 - pad, h - 1 - pad + drop], radius=radius,
        fill=110)
    shadow = shadow.filter(ImageFilter.GaussianBlur(max(1, s * 0.025)))
    img = Image.new("RGBA", (w, h), (60, 40, 30, 0))
    img.putalpha(shadow)
    face = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    dr = ImageDraw.Draw(face)
    box = [pad, pad, w - 1 - pad, h - 1 - pad - drop]
    dr.rounded_rectangle(box, radius=radius, fill=(255, 255, 255, 255))
    rim = max(1, round(s * 0.04))
    inner = [box[0] + rim, box[1] + rim, box[2] - rim, box[3] - rim]
    if inner[2] > inner[0] and inner[3] > inner[1]:
        dr.rounded_rectangle(inner, radius=max(0, radius - rim),
                             fill=mix(base, (255, 255, 255), 0.55) + (255,))
    return Image.alpha_composite(img, face)


def art_picture(art, p, base):
    """The art set's picture p["art"] on a transparent canvas (or a card),
    either kept square in the middle or stretched over the box."""
    from PIL import Image
    w, h = p["w"], p["h"]
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    x0, y0, x1, y1 = p["artbox"]
    box = (round(x0 * w), round(y0 * h), round(x1 * w), round(y1 * h))
    if p["card"]:
        # The card fills the art box, the picture sits inside it.
        cw, ch = box[2] - box[0], box[3] - box[1]
        img.alpha_composite(soft_card(cw, ch, base), (box[0], box[1]))
        m = round(min(cw, ch) * 0.17)
        box = (box[0] + m, box[1] + m, box[2] - m,
               box[3] - m - round(min(cw, ch) * 0.03))
    bw, bh = box[2] - box[0], box[3] - box[1]
    if p["pair"]:
        # Two of the picture side by side, the left one mirrored (shoes).
        side = min(bw // 2, bh)
        one = artset.render_svg(art.svg_path(p["art"]), max(1, side),
                                max(1, side))
        y = box[1] + (bh - side) // 2
        img.alpha_composite(one.transpose(Image.FLIP_LEFT_RIGHT),
                            (box[0] + bw // 2 - side, y))
        img.alpha_composite(one, (box[0] + bw // 2, y))
        return img
    if p["fit"] == "contain":
        side = min(bw, bh)
        box = (box[0] + (bw - side) // 2, box[1] + (bh - side) // 2,
               0, 0)
        bw = bh = side
    pic = artset.render_svg(art.svg_path(p["art"]), max(1, bw), max(1, bh))
    img.alpha_composite(pic, (box[0], box[1]))
    return img


def make_image(e, out_dir, ctx):
    p = e.params
    base = hex_rgb(p["color"]) if p["color"] else default_color(e.path)
    warnings = []
    img = None
    if p["scene"]:
        img = render_shape(p["w"], p["h"], p["shape"], base)
        img.alpha_composite(miniature(p, out_dir))
    elif p["draw"]:
        img = drawings.draw(p["draw"], p["w"], p["h"], base, p["args"],
                            ctx.layout)
    elif p["art"] and ctx.art is not None:
        if ctx.art.has(p["art"]):
            img = art_picture(ctx.art, p, base)
        else:
            warnings.append("%s: %s: the art set has no picture '%s'; drew "
                            "the shape" % (e.where, e.path, p["art"]))
    if img is None:
        img = render_shape(p["w"], p["h"], p["shape"], base)
    if p["shift"] != [0, 0]:
        # The content moved inside its picture: where the game places the
        # picture is not where its content belongs.
        from PIL import Image
        moved = Image.new("RGBA", img.size, (0, 0, 0, 0))
        moved.paste(img, tuple(p["shift"]))
        img = moved
    if p["alpha"] < 255:
        img.putalpha(img.getchannel("A").point(
            lambda v: v * p["alpha"] // 255))
    if p["text"]:
        ink = hex_rgb(p["ink"]) if p["ink"] else mix(base, (0, 0, 0), 0.6)
        draw_words(img, p["text"], p["textbox"], ink)
    if ctx.labels and p["label"] and p["shape"] != "none":
        add_label(img, e.path, base)
    save_png(img, os.path.join(out_dir, e.path))
    return warnings


def miniature(p, out_dir):
    """The picture's art box filled with a small view of a level's screen:
    the pack's own pictures of that screen (already written to out_dir)
    composed where the layers put them, the view window scaled to cover
    the box, in a rounded window with a white rim and a soft shadow."""
    from PIL import Image, ImageDraw, ImageFilter
    w, h = p["w"], p["h"]
    x0, y0, x1, y1 = p["artbox"]
    box = (round(x0 * w), round(y0 * h), round(x1 * w), round(y1 * h))
    bw, bh = box[2] - box[0], box[3] - box[1]
    ss = 3     # composed larger, then reduced: soft edges at icon size
    vx0, vy0, vx1, vy1 = p["view"]
    k = max(bw / (vx1 - vx0), bh / (vy1 - vy0)) * ss
    cw, ch = bw * ss, bh * ss
    mid_x, mid_y = (vx0 + vx1) / 2, (vy0 + vy1) / 2
    view = Image.new("RGBA", (cw, ch), (255, 255, 255, 255))
    for layer in p["layers"]:
        with Image.open(os.path.join(out_dir, layer["path"])) as src:
            pic = src.convert("RGBA")
        sw = max(1, round(pic.width * layer["scale"][0] * k))
        sh = max(1, round(pic.height * layer["scale"][1] * k))
        pic = pic.resize((sw, sh), Image.LANCZOS)
        if layer["rot"]:
            pic = pic.rotate(-layer["rot"], resample=Image.BICUBIC,
                             expand=True)
        cx = cw / 2 + (layer["at"][0] - mid_x) * k
        cy = ch / 2 - (layer["at"][1] - mid_y) * k
        sheet = Image.new("RGBA", (cw, ch), (0, 0, 0, 0))
        sheet.paste(pic, (round(cx - pic.width / 2), round(cy - pic.height / 2)))
        view.alpha_composite(sheet)
    view = view.resize((bw, bh), Image.LANCZOS)

    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    radius = min(bw, bh) * 0.16
    shadow = Image.new("L", (w, h), 0)
    drop = max(1, round(min(bw, bh) * 0.03))
    ImageDraw.Draw(shadow).rounded_rectangle(
        [box[0], box[1] + drop, box[2] - 1, box[3] - 1 + drop],
        radius=radius, fill=120)
    shadow = shadow.filter(ImageFilter.GaussianBlur(max(1, drop)))
    out.paste((60, 40, 30, 255), mask=shadow)
    rim = Image.new("L", (w * ss, h * ss), 0)
    ImageDraw.Draw(rim).rounded_rectangle(
        [c * ss for c in box], radius=radius * ss, fill=255)
    rim = rim.resize((w, h), Image.LANCZOS)
    out.paste((255, 255, 255, 255), mask=rim)
    edge = max(1, round(min(bw, bh) * 0.05))
    hole = Image.new("L", (bw * ss, bh * ss), 0)
    ImageDraw.Draw(hole).rounded_rectangle(
        [edge * ss, edge * ss, (bw - edge) * ss - 1, (bh - edge) * ss - 1],
        radius=max(1, radius - edge) * ss, fill=255)
    hole = hole.resize((bw, bh), Image.LANCZOS)
    out.paste(view.convert("RGB"), box[:2], hole)
    return out


ATLAS_GAP = 2


def atlas_layout(n, fw, fh):
    """Grid positions of n frames; returns (rects, texture width, height)."""
    cols = max(1, math.ceil(math.sqrt(n * fh / fw)))
    cols = min(cols, n)
    rows = math.ceil(n / cols)
    rects = []
    for i in range(n):
        r, c = divmod(i, cols)
        rects.append((ATLAS_GAP + c * (fw + ATLAS_GAP),
                      ATLAS_GAP + r * (fh + ATLAS_GAP), fw, fh))
    return rects, ATLAS_GAP + cols * (fw + ATLAS_GAP), \
        ATLAS_GAP + rows * (fh + ATLAS_GAP)


def atlas_plist(frames, rects, texture_name, tw, th):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
           '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
           '<plist version="1.0"><dict>',
           '  <key>frames</key><dict>']
    for name, (x, y, w, h) in zip(frames, rects):
        out.append('    <key>%s</key><dict><key>frame</key>'
                   '<string>{{%d,%d},{%d,%d}}</string>'
                   '<key>rotated</key><false/></dict>'
                   % (xml_escape(name), x, y, w, h))
    out.append('  </dict>')
    out.append('  <key>metadata</key><dict><key>textureFileName</key>'
               '<string>%s</string><key>size</key><string>{%d,%d}</string>'
               '</dict>' % (xml_escape(texture_name), tw, th))
    out.append('</dict></plist>')
    return ("\n".join(out) + "\n").encode("utf-8")


def numbered_frame(w, h, shape, base, i, n):
    """A frame told apart by a big number and a bar that grows frame by
    frame."""
    from PIL import ImageDraw
    img = render_shape(w, h, shape, base)
    text_rgb, rim_rgb = label_colors(base)
    outline_rgb = mix(base, (0, 0, 0), 0.35)
    num = str(i + 1)
    nf = fit_font(num, max(8, min(120, round(h * 0.34))), w * 0.8, bold=True)
    if nf is not None and nf.size * 1.2 < h * 0.6:
        draw_text_block(img, [(num, nf)], (w / 2, h * 0.36), text_rgb,
                        rim_rgb)
    bar_w = (w * 0.6) * (i + 1) / n
    bar_h = max(2, round(h * 0.07))
    by = round(h * 0.75)
    ImageDraw.Draw(img).rounded_rectangle(
        [w * 0.2, by, w * 0.2 + bar_w, by + bar_h],
        radius=bar_h / 2, fill=outline_rgb + (255,))
    return img


def atlas_frame(p, ctx, w, h, shape, base, i, n):
    """Frame i of n of an animated thing: a food with i bites out of it,
    juice running i + 1 n-ths of the way down, or a glass filled so far."""
    from PIL import Image, ImageChops, ImageDraw
    t = (i + 1) / n
    if p["look"] == "bites":
        if p["art"] and ctx.art is not None and ctx.art.has(p["art"]):
            img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
            side = min(w, h)
            pic = artset.render_svg(ctx.art.svg_path(p["art"]), side, side)
            img.alpha_composite(pic, ((w - side) // 2, (h - side) // 2))
        else:
            img = render_shape(w, h, shape, base)
        # Bites round the edge, one more each frame; the last frame keeps
        # a small core.
        bites = Image.new("L", (w, h), 0)
        bd = ImageDraw.Draw(bites)
        r = min(w, h) * 0.28
        for k in range(i):
            a = math.radians(-60 + k * 137)
            cx = w / 2 + math.cos(a) * min(w, h) * 0.45
            cy = h / 2 + math.sin(a) * min(w, h) * 0.45
            bd.ellipse([cx - r, cy - r, cx + r, cy + r], fill=255)
        img.putalpha(ImageChops.subtract(img.getchannel("A"), bites))
        return img
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    dr = ImageDraw.Draw(img)
    juice = base + (235,)
    if p["look"] == "stream":
        # Juice leaving a spout at the frame's top left and falling in a
        # gentle curve to the middle of the frame's bottom.
        c = drawings.Canvas(w, h)
        reach = max(0.08, t)
        pts = []
        for k in range(25):
            f = reach * k / 24
            pts.append((0.12 + 0.38 * math.sin(f * math.pi / 2), f))
        c.line(pts, juice, 0.42)
        c.line([(x + 0.08, y) for x, y in pts[:max(2, len(pts) * 2 // 3)]],
               drawings._mix(base, (255, 255, 255), 0.5) + (200,), 0.08)
        return c.done()
    # Juice in a tumbler: the frame is the glass's inside (the glass picture
    # drawn over it has the same walls), the level rising frame by frame.
    floor = 0.87
    level = floor - (floor - 0.06) * t
    inside = drawings.tumbler_inside(0, 0, w, h)
    def x_at(y, left):
        f = y / h
        a, b = (inside[0], inside[3]) if left else (inside[1], inside[2])
        return a[0] + (b[0] - a[0]) * f
    ly, fy = level * h, floor * h
    dr.polygon([(x_at(ly, True), ly), (x_at(ly, False), ly),
                (x_at(fy, False), fy), (x_at(fy, True), fy)], fill=juice)
    # The juice's surface seen from a little above, and a shine.
    sh = max(1, h * 0.025)
    dr.ellipse([x_at(ly, True), ly - sh, x_at(ly, False), ly + sh],
               fill=drawings._mix(base, (255, 255, 255), 0.35) + (245,))
    dr.line([(w * 0.78, ly + sh * 3), (w * 0.76, fy - sh * 2)],
            fill=(255, 255, 255, 110), width=max(1, round(w * 0.04)))
    return img


def make_atlas(e, out_dir, ctx):
    from PIL import Image
    p = e.params
    fw, fh, frames = p["fw"], p["fh"], p["frames"]
    base = hex_rgb(p["color"]) if p["color"] else default_color(e.path)
    rects, tw, th = atlas_layout(len(frames), fw, fh)
    sheet = Image.new("RGBA", (tw, th), (0, 0, 0, 0))
    shape = p["shape"] if p["shape"] != "none" else "roundrect"
    for i, (name, (x, y, w, h)) in enumerate(zip(frames, rects)):
        if p["look"] == "numbers":
            img = numbered_frame(w, h, shape, base, i, len(frames))
        else:
            img = atlas_frame(p, ctx, w, h, shape, base, i, len(frames))
        if ctx.labels:
            add_label(img, name, base, center=(w / 2, h * 0.60), max_frac=0.8)
        sheet.paste(img, (x, y))
    png_path = e.path[:-len(".plist")] + ".png"
    save_png(sheet, os.path.join(out_dir, png_path))
    write_bytes(os.path.join(out_dir, e.path),
                atlas_plist(frames, rects, png_path.rsplit("/", 1)[-1], tw, th))
    return []


def make_particle_texture(e, out_dir, ctx):
    """A white soft glow with a four-point twinkle; the emitter tints it."""
    from PIL import Image
    n = 64
    c = (n - 1) / 2.0
    alpha = bytearray(n * n)
    for y in range(n):
        for x in range(n):
            dx, dy = (x - c) / c, (y - c) / c
            r = math.hypot(dx, dy)
            glow = max(0.0, 1.0 - r) ** 1.8
            streak = max(0.0, 1.0 - r) * max(math.exp(-(dx / 0.09) ** 2),
                                             math.exp(-(dy / 0.09) ** 2))
            alpha[y * n + x] = min(255, round(255 * min(1.0, 0.8 * glow
                                                        + 0.9 * streak)))
    img = Image.new("RGBA", (n, n), (255, 255, 255, 0))
    img.putalpha(Image.frombytes("L", (n, n), bytes(alpha)))
    save_png(img, os.path.join(out_dir, e.path))
    return []


def fmt_real(v):
    return repr(float(v))


def particle_values(e):
    """The description's key/value pairs in writing order."""
    p = e.params
    rgb = hex_rgb(p["color"]) if p["color"] else PARTICLE_DEFAULT_COLOR
    vals = dict(PARTICLE_DEFAULTS)
    for i, ch in enumerate(("Red", "Green", "Blue")):
        vals["startColor" + ch] = rgb[i] / 255.0
        vals["finishColor" + ch] = rgb[i] / 255.0
    vals.update(p["values"])
    if not vals.get("emissionRate"):
        life = vals["particleLifespan"] or vals["particleLifespanVariance"]
        vals["emissionRate"] = vals["maxParticles"] / life
    _, rel = particle_texture_path(e)
    keys = PARTICLE_KEYS + sorted(k for k in vals if k not in PARTICLE_KEYS)
    items = [(k, vals[k]) for k in keys]
    items.append(("textureFileName", rel))
    return items


def particle_plist(e):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
           '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
           '<plist version="1.0"><dict>']
    for k, v in particle_values(e):
        if isinstance(v, str):
            val = "<string>%s</string>" % xml_escape(v)
        elif k in PARTICLE_INT_KEYS or isinstance(v, int) \
                and k not in PARTICLE_KEYS:
            val = "<integer>%d</integer>" % int(v)
        else:
            val = "<real>%s</real>" % fmt_real(v)
        out.append("  <key>%s</key>%s" % (xml_escape(k), val))
    out.append("</dict></plist>")
    return ("\n".join(out) + "\n").encode("utf-8")


def make_particle(e, out_dir, ctx):
    write_bytes(os.path.join(out_dir, e.path), particle_plist(e))
    return ["%s: unknown particle key '%s' written as given"
            % (e.where, k) for k in e.params["unknown"]]


# ---------------------------------------------------------------------------
# Sounds
# ---------------------------------------------------------------------------

class ToolError(Exception):
    pass


def run_tool(args, stdin=None):
    args = [str(a) for a in args]
    try:
        r = subprocess.run(args, input=stdin, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=120)
    except FileNotFoundError:
        raise ToolError("'%s' is not installed (scripts/install-deps.sh)"
                        % args[0])
    except subprocess.TimeoutExpired:
        raise ToolError("'%s' timed out" % args[0])
    if r.returncode != 0:
        msg = r.stderr.decode("utf-8", "replace").strip().splitlines()
        raise ToolError("'%s' failed: %s" % (
            " ".join(args[:1]), msg[-1] if msg else "exit %d" % r.returncode))
    return r.stdout


def sox_synth(out, channels, effects, rate=SAMPLE_RATE):
    """Synthesises into a 16-bit mono WAV with sox.  Synthesis runs at
    44.1 kHz (pluck needs it) and is resampled to the output rate; -R keeps
    noise repeatable and -D leaves silence exactly silent."""
    run_tool(["sox", "-R", "-D", "-q", "-r", "44100", "-c", str(channels),
              "-n", "-r", str(rate), "-b", "16", "-c", "1",
              "-e", "signed-integer", "-t", "wav", out]
             + [str(x) for x in effects])


def sox_file(src, out, effects, rate=SAMPLE_RATE):
    run_tool(["sox", "-R", "-D", "-q", src, "-r", str(rate), "-b", "16",
              "-c", "1", "-e", "signed-integer", "-t", "wav", out]
             + [str(x) for x in effects])


def r3(x):
    return "%.4f" % x


def seamless_loop(tmp, out, d, make_raw, x=0.12):
    """Makes a loop of length d that has no seam: synthesise d + x seconds,
    then cross-fade the extra tail into the start with equal-power fades."""
    x = min(x, d / 3)
    raw = os.path.join(tmp, "raw.wav")
    head = os.path.join(tmp, "head.wav")
    tail = os.path.join(tmp, "tail.wav")
    make_raw(raw, d + x)
    sox_file(raw, head, ["trim", 0, r3(d), "fade", "q", r3(x)])
    sox_file(raw, tail, ["trim", r3(d), r3(x), "fade", "q", 0, r3(x), r3(x)])
    run_tool(["sox", "-D", "-q", "-m", "-v", "1", head, "-v", "1", tail,
              "-b", "16", "-t", "wav", out])


def effect_sound(kind, d, tmp, out):
    """Synthesises the effect of the given kind and length d into out."""
    s = sox_synth
    if kind == "chime":
        s(out, 3, ["synth", r3(d), "pluck", "C6", "pluck", "E6", "pluck", "G6",
                   "delay", 0, 0.08, 0.16, "remix", "-", "gain", -6,
                   "fade", "q", 0.002, r3(d), r3(d * 0.4), "norm", -3])
    elif kind == "sparkle":
        notes = ["E6", "G#6", "B6", "E7", "G#7"]
        s(out, 5, ["synth", r3(d)] + sum((["pluck", n] for n in notes), [])
          + ["delay"] + [r3(i * d * 0.07) for i in range(5)]
          + ["remix", "-", "gain", -8, "tremolo", 16, 30,
             "fade", "q", 0.002, r3(d), r3(d * 0.5), "norm", -4])
    elif kind == "click":
        s(out, 1, ["synth", r3(d), "square", 1400, "lowpass", 5000,
                   "gain", -6, "fade", "l", 0.001, r3(d), r3(d * 0.85),
                   "norm", -4])
    elif kind == "pop":
        s(out, 1, ["synth", r3(d), "sine", "280:1300", "gain", -6,
                   "fade", "q", 0.003, r3(d), r3(d * 0.6), "norm", -3])
    elif kind == "drop":
        s(out, 1, ["synth", r3(d), "sine", "550:1700", "gain", -6,
                   "fade", "q", 0.003, r3(d), r3(d * 0.8), "norm", -3])
    elif kind == "drops":
        times = [0, 0.22, 0.41, 0.68]
        one = min(0.2, d / 4)
        s(out, 4, ["synth", r3(one), "sine", "600:1800", "sine", "800:2200",
                   "sine", "500:1500", "sine", "700:2000", "gain", -6,
                   "fade", "q", 0.003, r3(one), r3(one * 0.8),
                   "delay"] + [r3(t * d / 1.2) for t in times]
          + ["remix", "-", "pad", 0, r3(d), "trim", 0, r3(d), "norm", -3])
    elif kind == "trill":
        # A giggle: short "he" syllables falling in pitch.
        n = 6
        step = d / (n + 1)
        syl = min(0.09, step * 0.8)
        chans = sum((["triangle", "%d:%d" % (1000 - 60 * i, 880 - 60 * i)]
                     for i in range(n)), [])
        s(out, n, ["synth", r3(syl)] + chans
          + ["gain", -6, "fade", "q", 0.01, r3(syl), r3(syl * 0.5),
             "delay"] + [r3(i * step) for i in range(n)]
          + ["remix", "-", "lowpass", 3000, "pad", 0, r3(d),
             "trim", 0, r3(d), "norm", -3])
    elif kind == "giggle":
        # A baby's giggle: short breathy "hee" syllables, each a voiced burst
        # that glides up with a breath of noise in it; the run starts quick
        # and high and slows down and falls, as laughing does.
        n = 8
        gaps = [0.11 + 0.012 * i for i in range(n)]
        starts = [sum(gaps[:i]) for i in range(n)]
        scale = min(1.0, d * 0.82 / (starts[-1] + 0.1))
        starts = [t * scale for t in starts]
        syl = min(0.085, d / (n + 2))
        chans = []
        for i in range(n):
            f = 620 - 28 * i
            chans += ["sine", "%d:%d" % (f * 1.15, f * 0.92),
                      "triangle", "%d:%d" % (f * 2.3, f * 1.84), "pinknoise"]
        s(out, 3 * n, ["synth", r3(syl)] + chans
          + ["gain", -12, "fade", "q", 0.004, r3(syl), r3(syl * 0.7),
             "delay"] + sum(([r3(t)] * 3 for t in starts), [])
          + ["remix", "-", "bandpass", 1500, "0.9q", "lowpass", 4500,
             "tremolo", 28, 30, "pad", 0, r3(d), "trim", 0, r3(d),
             "norm", -3])
    elif kind == "cry":
        # A soft whimper: three small "eh" sobs in a baby's voice, each
        # falling in pitch with a quaver in it, apart from each other, the
        # last one longer; its ends meet in silence.
        sobs = [(0.0, 0.3, 560, 470), (0.42, 0.3, 540, 450),
                (0.84, 0.5, 580, 400)]
        chains = []
        for t, length, f0, f1 in sobs:
            t, length = t * d / 1.4, length * d / 1.4
            chains.append(["synth", r3(length), "sine", "%d:%d" % (f0, f1),
                           "sawtooth", "%d:%d" % (f0, f1),
                           "remix", "1v0.8,2v0.25", "lowpass", 1500,
                           "fade", "q", 0.05, r3(length), r3(length * 0.6),
                           "pad", r3(t), 0])
        parts = []
        for k, chain in enumerate(chains):
            part = os.path.join(tmp, "sob%d.wav" % k)
            sox_synth(part, 2, chain)
            parts.append(part)
        run_tool(["sox", "-D", "-q", "-m"] + parts
                 + ["-b", "16", "-t", "wav", out, "gain", -6, "tremolo", 6,
                    30, "reverb", 20, 50, 30, "pad", 0, r3(d), "trim", 0,
                    r3(d), "fade", "q", 0.01, r3(d), r3(d * 0.12), "norm", -3])
    elif kind == "scrub":
        # Filtered noise pulsing a whole number of times per loop.
        pulses = max(1, round(5 * d))
        seamless_loop(tmp, out, d, lambda raw, length: s(
            raw, 1, ["synth", r3(length), "pinknoise", "gain", -6,
                     "bandpass", 2500, "1.5q",
                     "tremolo", "%.4f" % (pulses / d), 80, "norm", -6]))
    elif kind == "shower":
        seamless_loop(tmp, out, d, lambda raw, length: s(
            raw, 1, ["synth", r3(length), "pinknoise", "gain", -6,
                     "highpass", 700, "lowpass", 7000, "norm", -8]))
    elif kind == "heartbeat":
        s(out, 2, ["synth", 0.12, "sine", "75:45", "sine", "68:42",
                   "lowpass", 300, "fade", "q", 0.006, 0.12, 0.1,
                   "delay", 0, r3(min(0.22, d / 3)), "remix", "-",
                   "pad", 0, r3(d), "trim", 0, r3(d), "norm", -1])
    elif kind == "beep":
        b = min(0.12, d / 2)
        s(out, 1, ["synth", r3(b), "sine", 1000, "gain", -6,
                   "fade", "q", 0.005, r3(b), 0.01,
                   "pad", 0, r3(d - b), "norm", -6])
    elif kind == "camera":
        s(out, 2, ["synth", 0.04, "whitenoise", "whitenoise", "gain", -6,
                   "fade", "q", 0.002, 0.04, 0.035,
                   "delay", 0, r3(min(0.12, d / 2)), "remix", "-",
                   "bandpass", 3000, "2q", "pad", 0, r3(d),
                   "trim", 0, r3(d), "norm", -3])
    elif kind == "whoosh":
        s(out, 1, ["synth", r3(d), "pinknoise", "gain", -6,
                   "bandpass", 1100, "1q", "lowpass", 3000,
                   "fade", "q", r3(d * 0.55), r3(d), r3(d * 0.45), "norm", -4])
    elif kind == "splash":
        s(out, 2, ["synth", r3(d), "brownnoise", "whitenoise", "remix", "-",
                   "gain", -6, "lowpass", 3000,
                   "fade", "l", 0.01, r3(d), r3(d * 0.9), "norm", -3])
    elif kind == "slurp":
        s(out, 2, ["synth", r3(d), "pinknoise", "sine", "250:750",
                   "remix", "1v0.7,2v0.4", "gain", -6, "tremolo", 16, 70,
                   "lowpass", 2500,
                   "fade", "q", r3(d * 0.08), r3(d), r3(d * 0.25), "norm", -3])
    elif kind == "crunch":
        one = min(0.06, d / 5)
        s(out, 4, ["synth", r3(one), "brownnoise", "whitenoise", "brownnoise",
                   "whitenoise", "gain", -6,
                   "fade", "q", 0.002, r3(one), r3(one * 0.8), "delay"]
          + [r3(t * d / 0.5) for t in (0, 0.11, 0.2, 0.32)]
          + ["remix", "-", "lowpass", 4000, "pad", 0, r3(d),
             "trim", 0, r3(d), "norm", -3])
    elif kind == "ding":
        s(out, 3, ["synth", r3(d), "sine", 1318.5, "sine", 2637, "sine", 3951,
                   "remix", "1v0.7,2v0.25,3v0.1", "gain", -6,
                   "fade", "l", 0.002, r3(d), r3(d * 0.97), "norm", -3])
    elif kind == "fanfare":
        notes = ["C5", "E5", "G5", "C6"]
        step = d * 0.1
        note = d - 3 * step
        s(out, 4, ["synth", r3(note)] + sum((["sawtooth", n] for n in notes),
                                            [])
          + ["gain", -12, "fade", "q", 0.01, r3(note), r3(note * 0.6),
             "delay"] + [r3(i * step) for i in range(4)]
          + ["remix", "-", "lowpass", 2500, "trim", 0, r3(d), "norm", -3])
    elif kind == "tick":
        s(out, 1, ["synth", r3(d), "square", 2500, "highpass", 1000,
                   "gain", -6, "fade", "l", 0.001, r3(d), r3(d * 0.9),
                   "norm", -6])
    else:
        raise ToolError("no recipe for effect '%s'" % kind)


def fallback_wav(out, d, freq):
    """A plain sine tone written with the standard library when the sound
    tools fail, so the game still finds a playable sound."""
    n = max(1, int(d * SAMPLE_RATE))
    fade = max(1, min(n // 4, int(0.01 * SAMPLE_RATE)))
    frames = bytearray()
    for i in range(n):
        env = min(1.0, i / fade, (n - 1 - i) / fade)
        frames += struct.pack("<h", int(9000 * env * math.sin(
            2 * math.pi * freq * i / SAMPLE_RATE)))
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SAMPLE_RATE)
        w.writeframes(bytes(frames))


def make_sound(e, out_dir, tmp_root):
    final = os.path.join(out_dir, e.path)
    tmp = tempfile.mkdtemp(dir=tmp_root)
    try:
        out = os.path.join(tmp, "out.wav")
        try:
            if e.kind == "speech":
                raw = os.path.join(tmp, "speech.wav")
                run_tool(["espeak-ng"] + SPEECH_VOICE + ["--stdin", "-w", raw],
                         stdin=e.params["text"].encode("utf-8"))
                sox_file(raw, out, SPEECH_WARMTH
                         + ["pad", 0.03, 0.08, "norm", SPEECH_PEAK_DB])
            else:
                raw = os.path.join(tmp, "effect.wav")
                effect_sound(e.params["effect"], e.params["dur"], tmp, raw)
                sox_file(raw, out, ["norm", EFFECT_PEAK_DB_OF.get(
                    e.params["effect"], EFFECT_PEAK_DB)])
            warnings, fallback = [], False
        except ToolError as ex:
            d = 0.6 if e.kind == "speech" else e.params["dur"]
            fallback_wav(out, d, 660)
            warnings = ["%s: %s: %s; wrote a plain tone instead"
                        % (e.where, e.path, ex)]
            fallback = True
        if e.path.lower().endswith(".mp3"):
            # A file named .mp3 holds MP3, so any loader that goes by the
            # name (the music API among them) can open it.
            mp3 = os.path.join(tmp, "out.mp3")
            try:
                run_tool(["lame", "--quiet", "-m", "m", "-b", "64", out, mp3])
                out = mp3
            except ToolError as ex:
                warnings.append("%s: %s: %s; wrote WAV content instead"
                                % (e.where, e.path, ex))
                fallback = True
        atomic_write(final, lambda t: shutil.copyfile(out, t))
        return warnings, fallback
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


# Scale degrees (semitones above the key note) of the major scale.
MAJOR = [0, 2, 4, 5, 7, 9, 11]


# The tune's form: its four-bar phrases in playing order (A, A2, B, A, C,
# B, A2 and an ending), so a loop lasts over a minute before it repeats.
# Each number picks a phrase's own chords and melody.
MUSIC_FORM = [0, 1, 2, 0, 3, 2, 1, 4]
PROGRESSIONS = [[0, 4, 5, 3], [0, 3, 4, 0], [0, 5, 3, 4], [3, 4, 0, 5],
                [5, 3, 4, 0]]
# The instrument of each phrase's melody, so the parts are told apart.
PHRASE_VOICES = ["pluck", "pluck", "triangle", "pluck", "sine"]


def melody_plan(path, phrase=0):
    """A cheerful 4-bar phrase of the tune picked by the path: (melody,
    bass) lists of (frequency or None for a rest, beats).  One beat is an
    eighth note.  Every phrase of one path is in the same key."""
    h = path_hash(path)
    key = [60, 62, 65, 67][h % 4]            # C, D, F or G major
    progression = PROGRESSIONS[((h >> 3) + phrase) % len(PROGRESSIONS)]
    rng = (h >> 8) + phrase * 0x9E3779B97F4A7C15

    def rand(k):
        nonlocal rng
        rng = (rng * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        return (rng >> 33) % k

    def freq(midi):
        return 440.0 * 2 ** ((midi - 69) / 12)

    def degree_midi(deg, octave=0):
        return key + 12 * (octave + deg // 7) + MAJOR[deg % 7]

    melody, bass = [], []
    current = 7   # scale index in the octave above the key note
    for bar, chord in enumerate(progression):
        tones = [chord, chord + 2, chord + 4]
        for beat in range(8):
            last_bar = bar == len(progression) - 1
            if last_bar and beat >= 4:
                if beat == 4:
                    melody.append((freq(degree_midi(7)), 4))
                continue
            if beat % 2 == 0:
                # Strong beats land on a chord tone near the last note.
                current = min((t + 7 * o for t in tones for o in (0, 1)),
                              key=lambda v: abs(v - current) + rand(3))
            else:
                current = max(4, min(12, current + [-1, 1, 2, -2, 0][rand(5)]))
            if beat % 2 == 1 and rand(6) == 0:
                melody.append((None, 1))
            else:
                melody.append((freq(degree_midi(current)), 1))
        bass.append((freq(degree_midi(chord, -2)), 4))
        bass.append((freq(degree_midi(chord + 4, -2)), 4))
    return melody, bass


def sox_notes(out, notes, beat, voice, gain):
    """Synthesises a sequence of notes as one sox run with one effects chain
    per note (sox joins the chains one after the other)."""
    args = []
    for f, beats in notes:
        length = r3(beat * beats)
        if args:
            args.append(":")
        if f is None:
            args += ["synth", length, "sine", 440, "vol", 0]
        else:
            args += ["synth", length, voice, "%.2f" % f, "gain", gain,
                     "fade", "q", 0.005, length, r3(min(0.08, beat * beats))]
    sox_synth(out, 1, args, rate=44100)


def make_music(e, out_dir, tmp_root):
    final = os.path.join(out_dir, e.path)
    tmp = tempfile.mkdtemp(dir=tmp_root)
    try:
        beat = 0.3
        mixed = os.path.join(tmp, "mix.wav")
        mp3 = os.path.join(tmp, "out.mp3")
        try:
            phrases = []
            for k, phrase in enumerate(MUSIC_FORM):
                melody, bass = melody_plan(e.path, phrase)
                mel = os.path.join(tmp, "melody%d.wav" % k)
                low = os.path.join(tmp, "bass%d.wav" % k)
                both = os.path.join(tmp, "phrase%d.wav" % k)
                voice = PHRASE_VOICES[phrase % len(PHRASE_VOICES)]
                sox_notes(mel, melody, beat, voice,
                          -4 if voice == "pluck" else -12)
                sox_notes(low, bass, beat, "pluck", -9)
                run_tool(["sox", "-D", "-q", "-m", "-v", "1", mel, "-v",
                          "0.8", low, "-b", "16", "-t", "wav", both])
                phrases.append(both)
            length = beat * 32 * len(MUSIC_FORM)
            run_tool(["sox", "-D", "-q"] + phrases
                     + ["-b", "16", "-t", "wav", mixed,
                        "fade", "q", 0.01, r3(length), 0.05,
                        "norm", MUSIC_PEAK_DB])
            # Mono at 22 kHz and 48 kbit/s: over a minute of tune that the
            # web page downloads in well under half a megabyte.
            run_tool(["lame", "--quiet", "-m", "m", "--resample", "22.05",
                      "-b", "48", mixed, mp3])
            warnings, fallback = [], False
        except ToolError as ex:
            fallback_wav(mp3, 2.0, 523.25)
            warnings = ["%s: %s: %s; wrote a WAV tone instead (not MP3)"
                        % (e.where, e.path, ex)]
            fallback = True
        atomic_write(final, lambda t: shutil.copyfile(mp3, t))
        return warnings, fallback
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


# ---------------------------------------------------------------------------
# Running
# ---------------------------------------------------------------------------

@dataclass
class Context:
    """What every job of a run shares: the art set (or None) and whether
    pictures carry their file names."""
    art: object = None
    labels: bool = False
    layout: dict = None    # the game's layout export (--layout), or None

    @property
    def ident(self):
        layout = hashlib.sha256(json.dumps(self.layout, sort_keys=True)
                                .encode("utf-8")).hexdigest()[:16] \
            if self.layout is not None else "no-layout"
        return "%s\0labels=%d\0layout=%s" % (
            self.art.ident if self.art else "no-art", self.labels, layout)


def run_job(e, out_dir, tmp_root, ctx):
    """Makes one entry's files.  Never raises: returns a result dict."""
    try:
        if e.kind in ("speech", "effect"):
            warnings, fallback = make_sound(e, out_dir, tmp_root)
        elif e.kind == "music":
            warnings, fallback = make_music(e, out_dir, tmp_root)
        else:
            maker = {"image": make_image, "atlas": make_atlas,
                     "particle": make_particle,
                     "ptex": make_particle_texture}[e.kind]
            warnings, fallback = maker(e, out_dir, ctx), False
        return {"error": None, "warnings": warnings, "fallback": fallback}
    except Exception as ex:   # reported by the caller, never a crash
        return {"error": "%s: %s: %s: %s" % (e.where, e.path,
                                             type(ex).__name__, ex),
                "warnings": [], "fallback": False}


JOB_COST = {"music": 0, "speech": 1, "effect": 2, "atlas": 3, "image": 4,
            "ptex": 5, "particle": 6}


def generator_digest():
    """Hash of the generator's own Python files."""
    here = os.path.dirname(os.path.abspath(__file__))
    h = hashlib.sha256()
    try:
        for name in sorted(os.listdir(here)):
            if name.endswith(".py"):
                with open(os.path.join(here, name), "rb") as f:
                    h.update(name.encode("utf-8") + b"\0" + f.read())
    except OSError:
        return "unknown"
    return h.hexdigest()[:16]


def stamp_of(e, digest, ctx_ident=""):
    return hashlib.sha256(
        (GENERATOR_VERSION + "\0" + digest + "\0" + ctx_ident + "\0"
         + e.key).encode("utf-8")).hexdigest()


def load_state(out_dir):
    path = os.path.join(out_dir, STATE_FILE)
    try:
        with open(path, "r", encoding="utf-8") as f:
            state = json.load(f)
        if not isinstance(state, dict) or not isinstance(
                state.get("outputs"), dict):
            raise ValueError("unexpected layout")
        return state["outputs"]
    except FileNotFoundError:
        return {}
    except (OSError, ValueError) as ex:
        log("warning: ignoring unreadable %s (%s); regenerating everything"
            % (path, ex))
        return {}


def file_sig(path):
    try:
        st = os.stat(path)
    except OSError:
        return None
    return [st.st_size, st.st_mtime_ns]


def up_to_date(e, stamp, state, out_dir):
    for out in e.outputs:
        rec = state.get(out)
        if not isinstance(rec, dict) or rec.get("stamp") != stamp:
            return False
        if rec.get("sig") != file_sig(os.path.join(out_dir, out)):
            return False
    return True


def remove_stale(out_dir, old_paths):
    for rel in old_paths:
        full = os.path.join(out_dir, rel)
        try:
            os.unlink(full)
        except FileNotFoundError:
            pass
        except OSError as ex:
            log("warning: cannot remove stale %s: %s" % (full, ex))
            continue
        folder = os.path.dirname(full)
        while os.path.abspath(folder) != os.path.abspath(out_dir):
            try:
                os.rmdir(folder)
            except OSError:
                break
            folder = os.path.dirname(folder)


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    write_bytes(path, data)


def credits_text(ctx):
    """What the pack is made of, with the attribution its art asks for."""
    parts = ["Pebble Town picture and sound pack, made by tools/assetgen.\n\n"]
    if ctx.art is not None:
        parts.append(ctx.art.credits())
    else:
        parts.append("Pictures\n========\n\nWARNING: this pack was made "
                     "without its art set (scripts/fetch-art.sh could not "
                     "fetch it: no npm or no network), so the props are "
                     "plain shapes instead of pictures. All pictures are "
                     "drawn by the generator.\n")
    parts.append("\nFonts\n=====\n\nWords are set in Comfortaa, Copyright "
                 "2008-2017 Johan Aakerlund (SIL Open Font License 1.1: "
                 "https://openfontlicense.org), and DejaVu Sans, Copyright "
                 "2003 Bitstream, Inc. (Bitstream Vera licence; the DejaVu "
                 "changes are in the public domain), from Debian's "
                 "fonts-comfortaa and fonts-dejavu-core. The pictures hold "
                 "the drawn words only, no font file.\n")
    parts.append("\nSounds\n======\n\nVoices are spoken by espeak-ng with "
                 "its voice data (espeak-ng-data, GNU GPL version 3 or later: "
                 "https://www.gnu.org/licenses/gpl-3.0.html); effects and "
                 "music are synthesised with sox and encoded with lame.\n")
    parts.append("\nThe game\n========\n\nThe game and this pack's "
                 "generator are free software under the MIT licence. The "
                 "copyright file (share/doc/pebbletown/copyright) has every "
                 "licence's full text.\n")
    return "".join(parts)


def run_jobs(todo, results, workers, out_dir, tmp_root, ctx):
    """Runs the jobs, in worker processes when there are several; each
    result goes into `results` under the id of its entry."""
    workers = max(1, min(workers, len(todo)))
    if workers == 1:
        for e in todo:
            results[id(e)] = run_job(e, out_dir, tmp_root, ctx)
        return
    try:
        with concurrent.futures.ProcessPoolExecutor(workers) as pool:
            futures = {pool.submit(run_job, e, out_dir, tmp_root, ctx): e
                       for e in todo}
            for fut in concurrent.futures.as_completed(futures):
                e = futures[fut]
                try:
                    results[id(e)] = fut.result()
                except Exception as ex:
                    results[id(e)] = {
                        "error": "%s: %s: worker failed: %s"
                                 % (e.where, e.path, ex),
                        "warnings": [], "fallback": False}
    except OSError as ex:
        log("warning: no worker processes (%s); running in this one" % ex)
        for e in todo:
            if id(e) not in results:
                results[id(e)] = run_job(e, out_dir, tmp_root, ctx)


def main(argv=None):
    ap = argparse.ArgumentParser(
        description="Generate the stand-in asset pack from a manifest.")
    ap.add_argument("--manifest-dir", required=True,
                    help="folder of *.txt manifest files")
    ap.add_argument("--out", required=True, help="pack folder to write")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1,
                    help="worker processes (default: number of CPUs)")
    ap.add_argument("--strict", action="store_true",
                    help="fail when a sound had to be replaced by a fallback "
                         "or the art set is missing")
    ap.add_argument("--art-dir",
                    help="folder of the vector art set (scripts/fetch-art.sh "
                         "fetches it); without it props are plain shapes")
    ap.add_argument("--labels", action="store_true",
                    help="write each picture's file name on it (a pack for "
                         "developers)")
    ap.add_argument("--layout",
                    help="the game's layout export (JSON written by the "
                         "build's pebble_layout): the places the drawings "
                         "are drawn to")
    args = ap.parse_args(argv)
    started = time.monotonic()

    try:
        import PIL  # noqa: F401
    except ImportError:
        log("error: the Python imaging library is missing "
            "(install python3-pil, see scripts/install-deps.sh)")
        return 1

    entries, errors = read_manifests(args.manifest_dir)
    jobs, plan_errors = plan(entries)
    errors += plan_errors
    if errors:
        for msg in errors:
            log("error: " + msg)
        return 1

    out_dir = os.path.abspath(args.out)
    tmp_root = os.path.join(out_dir, TEMP_DIR)
    try:
        os.makedirs(tmp_root, exist_ok=True)
    except OSError as ex:
        log("error: cannot create %s: %s" % (out_dir, ex))
        return 1

    ctx = Context(labels=args.labels)
    if args.layout:
        try:
            ctx.layout = drawings.read_layout(args.layout)
        except (OSError, ValueError) as ex:
            log("error: the layout export %s: %s" % (args.layout, ex))
            return 1
    errors = place_in_frames(jobs, ctx.layout)
    if errors:
        for msg in errors:
            log("error: " + msg)
        return 1
    try:
        ctx.art = artset.open_art_set(args.art_dir) if args.art_dir else None
    except artset.ArtSetError as ex:
        log("error: %s" % ex)
        return 1
    if ctx.art is None:
        # Loud: a pack of hearts and squares instead of the teddy and the
        # ball is easy to miss otherwise. Strict runs fail when the set was
        # asked for (the build always names its folder) and is not there.
        missing_art = args.strict and args.art_dir
        log("%s: no art set%s (scripts/fetch-art.sh fetches it with npm); "
            "the props are drawn as plain shapes"
            % ("error" if missing_art else "warning",
               " in " + args.art_dir if args.art_dir else ""))
        if missing_art:
            return 1

    digest = generator_digest()
    state = load_state(out_dir)
    stamps = {id(e): stamp_of(e, digest, ctx.ident) for e in jobs}
    todo = [e for e in jobs
            if not up_to_date(e, stamps[id(e)], state, out_dir)]
    todo.sort(key=lambda e: JOB_COST[e.kind])

    # Miniatures are composed from pictures of the pack, so they are made
    # once everything else is on disk.
    results = {}
    workers = max(1, min(args.jobs, len(todo)))
    run_jobs([e for e in todo if not is_miniature(e)], results, workers,
             out_dir, tmp_root, ctx)
    run_jobs([e for e in todo if is_miniature(e)], results, workers,
             out_dir, tmp_root, ctx)

    # Record stamps of everything that is now right on disk.
    failed = False
    new_state = {}
    for e in jobs:
        res = results.get(id(e))
        if res is None:      # was up to date
            for out in e.outputs:
                new_state[out] = state[out]
            continue
        for w in res["warnings"]:
            log("warning: " + w)
        if res["error"]:
            log("error: " + res["error"])
            failed = True
            continue
        if res["fallback"]:
            failed = failed or args.strict
            continue
        for out in e.outputs:
            new_state[out] = {"stamp": stamps[id(e)],
                              "sig": file_sig(os.path.join(out_dir, out))}

    all_paths = sorted(p for e in jobs for p in e.outputs)
    current = set(all_paths)
    remove_stale(out_dir, [p for p in state if p not in current])
    shutil.rmtree(tmp_root, ignore_errors=True)
    try:
        write_if_changed(os.path.join(out_dir, PATHS_FILE),
                         "".join(p + "\n" for p in all_paths).encode("utf-8"))
        write_if_changed(os.path.join(out_dir, CREDITS_FILE),
                         credits_text(ctx).encode("utf-8"))
        write_bytes(os.path.join(out_dir, STATE_FILE), json.dumps(
            {"version": GENERATOR_VERSION, "outputs": new_state},
            indent=0, sort_keys=True).encode("utf-8"))
    except OSError as ex:
        log("error: cannot write the pack index: %s" % ex)
        return 1

    log("%d entries, %d generated, %d up to date, %.2f s (%d workers)"
        % (len(jobs), len(todo), len(jobs) - len(todo),
           time.monotonic() - started, workers))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
