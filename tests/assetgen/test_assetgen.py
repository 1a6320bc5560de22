#!/usr/bin/python3
"""Checks the asset generator on small manifests written into a temporary folder."""

import contextlib
import io
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import wave
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "assetgen"))
import assetgen  # noqa: E402
import loudness  # noqa: E402

from PIL import Image  # noqa: E402


def run_generator(manifests, out_dir, extra=()):
    """Writes {file name: text} into a fresh manifest folder, runs the
    generator in this process and returns (exit status, log text)."""
    mdir = tempfile.mkdtemp(prefix="manifest-")
    try:
        for name, text in manifests.items():
            with open(os.path.join(mdir, name), "w", encoding="utf-8") as f:
                f.write(text)
        err = io.StringIO()
        with contextlib.redirect_stderr(err):
            status = assetgen.main(["--manifest-dir", mdir, "--out", out_dir,
                                    "--jobs", "2", *extra])
        return status, err.getvalue()
    finally:
        shutil.rmtree(mdir)


def small_layout(places):
    """A layout export (as the build's pebble_layout writes it) of a 90 x 130
    design with one level a photo place: (x, y, x scale, y scale, degrees)."""
    return {"design": [90, 130], "levelCount": len(places),
            "levels": [{"number": n, "firstScene": "S%d" % n, "icon": [0, 0],
                        "photo": {"at": [x, y], "z": 0, "scale": [sx, sy],
                                  "rotation": r}}
                       for n, (x, y, sx, sy, r) in enumerate(places, 1)],
            # Level 1's baby filling the design, as the bath-baby drawing
            # is drawn to it.
            "BabySpaScene": {"baby": [45, 65], "face": [45, 80],
                             "eyesClosedInBaby": [45, 85],
                             "headArea": {"at": [45, 122], "size": [20, 12]},
                             "bodyArea": {"at": [45, 40], "size": [30, 30]},
                             "shower": {"anchor": [0.9, 0.95],
                                        "sprayArea": [80, 110],
                                        "sprayAreaScale": 8, "spray": [70, 105],
                                        "sprayRotation": -60}},
            # Level 9's gown filling the design, the bouquet held in front.
            "WeddingScene": {"dress": [45, 65], "bouquet": [45, 80]},
            # Level 10's wire over the design, the heart above its middle.
            "MommyCheckupScene": {"mother": [45, 65], "heart": [40, 110],
                                  "wireShown": [45, 65]}}


def write_json(value):
    fd, path = tempfile.mkstemp(suffix=".json")
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        json.dump(value, f)
    return path


def load_image(path):
    img = Image.open(path)
    img.load()   # reads the pixels and closes the file
    return img


def plist_dict(path):
    """The top-level <dict> of a property list as {key: element}."""
    root = ET.parse(path).getroot()
    assert root.tag == "plist", root.tag
    d = root.find("dict")
    kids = list(d)
    return {k.text: v for k, v in zip(kids[0::2], kids[1::2])}


def wav_rms(path):
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2 and w.getnchannels() == 1
        data = w.readframes(w.getnframes())
    samples = struct.unpack("<%dh" % (len(data) // 2), data)
    return math.sqrt(sum(s * s for s in samples) / max(1, len(samples))), \
        samples


class OutDirTest(unittest.TestCase):
    def setUp(self):
        self.out = tempfile.mkdtemp(prefix="pack-")

    def tearDown(self):
        shutil.rmtree(self.out)

    def generate(self, manifests, ok=True):
        status, text = run_generator(manifests, self.out)
        if ok:
            self.assertEqual(status, 0, text)
        return status, text

    def path(self, rel):
        return os.path.join(self.out, rel)


class ManifestErrors(OutDirTest):
    def test_each_bad_line_is_reported_with_file_and_line(self):
        cases = [
            ('image "a.png" 10', "expected: image"),
            ('image "a.png" 0 10', "width 0 is outside"),
            ('image "a.png" 10 10 shape=blob', "unknown shape 'blob'"),
            ('image "a.png" 10 10 color=red', "color 'red'"),
            ('image "a.png" 10 10 size=3', "unknown option 'size'"),
            ('image "a.jpg" 10 10', "must end with .png"),
            ('image "../a.png" 10 10', "'..' component"),
            ('image "/abs/a.png" 10 10', "must be relative"),
            ('image "a.png 10 10', "unterminated double quote"),
            ('picture "a.png" 10 10', "unknown entry type 'picture'"),
            ('atlas "a.plist" 10 10 "f.png" "f.png"', "listed twice"),
            ('sound "a.wav" effect boing', "unknown effect 'boing'"),
            ('sound "a.wav" speech ""', "speech text is empty"),
            ('sound "a.wav" hum', "neither speech nor effect"),
            ('music "a.ogg"', "must end with .mp3"),
            ('particle "p.plist" particleLifespanVariance=0', "must be > 0"),
            ('image "a.png" 10 10 art=apple', "not a code point name"),
            ('image "a.png" 10 10 fit=cover', "neither contain nor stretch"),
            ('image "a.png" 10 10 draw=robot', "unknown drawing 'robot'"),
            ('image "a.png" 10 10 textbox=0,0,1', "is not X0,Y0,X1,Y1"),
            ('image "a.png" 10 10 artbox=0.5,0,0.5,1', "is empty"),
            ('image "a.png" 10 10 shift=3', "is not DX,DY"),
            ('image "a.png" 10 10 args=hx', "is not key=value"),
            ('atlas "a.plist" 10 10 "f.png" look=wobble',
             "unknown look 'wobble'"),
        ]
        # One file with a good line between every bad one, so each line
        # number is distinct and a good line never hides an error.
        lines = []
        for bad, _ in cases:
            lines += ['image "ok%d.png" 4 4' % len(lines), bad]
        status, text = self.generate({"area.txt": "\n".join(lines) + "\n"},
                                     ok=False)
        self.assertEqual(status, 1)
        for i, (bad, message) in enumerate(cases):
            with self.subTest(line=bad):
                self.assertRegex(
                    text, r"area\.txt:%d: .*%s" % (2 * i + 2,
                                                    _re_escape(message)))
        self.assertFalse(os.path.exists(self.path("ok0.png")),
                         "nothing is generated from a broken manifest")

    def test_comments_quotes_and_blank_lines(self):
        self.generate({"a.txt": '# heading\n\n'
                       "image 'dir with space/a b.png' 8 6 # trailing\n"
                       'image "q\\"uote.png" 3 3 label=no\n'})
        self.assertEqual(load_image(self.path("dir with space/a b.png")).size,
                         (8, 6))
        self.assertTrue(os.path.exists(self.path('q"uote.png')))


class Duplicates(OutDirTest):
    def test_identical_entries_in_two_files_merge(self):
        line = 'image "others/home.png" 40 30 shape=ellipse color=FFB347\n'
        status, text = self.generate({"a.txt": line, "b.txt": line})
        self.assertIn("1 entries, 1 generated", text)
        with open(self.path(assetgen.PATHS_FILE)) as f:
            self.assertEqual(f.read(), "others/home.png\n")

    def test_conflicting_definitions_fail_naming_both_lines(self):
        cases = [
            ('image "x.png" 40 30\n', 'image "x.png" 40 31\n'),
            ('sound "s.wav" effect pop\n', 'sound "s.wav" speech "Hi"\n'),
            # The atlas makes "sheet.png" beside its plist.
            ('atlas "sheet.plist" 8 8 "a"\n', 'image "sheet.png" 8 8\n'),
            # A file cannot be the folder of another.
            ('image "d.png" 4 4\n', 'image "d.png/e.png" 4 4\n'),
        ]
        for first, second in cases:
            with self.subTest(second=second.strip()):
                status, text = self.generate(
                    {"a.txt": first, "b.txt": second}, ok=False)
                self.assertEqual(status, 1)
                self.assertRegex(text, r"(a|b)\.txt:1: .*(a|b)\.txt:1")


class Pictures(OutDirTest):
    def test_images_have_the_asked_size_and_visible_content(self):
        cases = [("rect", 960, 1280), ("roundrect", 200, 90),
                 ("ellipse", 1, 1), ("star", 64, 80), ("ring", 50, 50),
                 ("frame", 300, 200), ("hand", 90, 120), ("heart", 70, 60),
                 ("drop", 30, 45)]
        lines = "".join('image "p/%s.png" %d %d shape=%s\n' % (s, w, h, s)
                        for s, w, h in cases)
        lines += 'image "p/hidden.png" 120 80 shape=none\n'
        self.generate({"a.txt": lines})
        for shape, w, h in cases:
            with self.subTest(shape=shape):
                img = load_image(self.path("p/%s.png" % shape))
                self.assertEqual((img.size, img.mode), ((w, h), "RGBA"))
                self.assertGreater(img.getchannel("A").getextrema()[1], 0)
        hidden = load_image(self.path("p/hidden.png"))
        self.assertEqual(hidden.size, (120, 80))
        self.assertEqual(hidden.getchannel("A").getextrema(), (0, 0))

    def test_every_drawing_and_atlas_look_fills_its_size(self):
        names = sorted(assetgen.drawings.DRAWINGS)
        lines = "".join('image "d/%s.png" 90 130 draw=%s color=CC8866\n'
                        % (n, n) for n in names)
        lines += "".join('atlas "a/%s.plist" 40 50 "f1.png" "f2.png" look=%s\n'
                         % (look, look) for look in assetgen.ATLAS_LOOKS)
        layout = write_json(small_layout([(45, 65, 0.3, 0.3, 0)]))
        self.addCleanup(os.remove, layout)
        status, text = run_generator({"a.txt": lines}, self.out,
                                     ["--layout", layout])
        self.assertEqual(status, 0, text)
        for n in names:
            with self.subTest(drawing=n):
                img = load_image(self.path("d/%s.png" % n))
                self.assertEqual(img.size, (90, 130))
                self.assertGreater(img.getchannel("A").getextrema()[1], 0)
        for look in assetgen.ATLAS_LOOKS:
            with self.subTest(look=look):
                sheet = load_image(self.path("a/%s.png" % look))
                self.assertGreater(sheet.getchannel("A").getextrema()[1], 0)
                # The frames differ from each other.
                d = plist_dict(self.path("a/%s.plist" % look))
                frames = list(d["frames"])
                boxes = []
                for rect in d["frames"].iter("string"):
                    nums = [int(v) for v in
                            rect.text.replace("{", "").replace("}", "")
                            .split(",")]
                    boxes.append(sheet.crop((nums[0], nums[1],
                                             nums[0] + nums[2],
                                             nums[1] + nums[3])).tobytes())
                self.assertEqual(len(boxes), 2, frames)
                self.assertNotEqual(boxes[0], boxes[1])

    def test_drawings_to_the_games_places_follow_the_layout_export(self):
        wall = 'image "w.png" 90 130 draw=photo-wall color=C9A27E\n'
        # Open where the layout puts a photo, drawn elsewhere; a new layout
        # remakes the picture.
        for (x, y), open_at, drawn_at in (((20, 100), (20, 30), (70, 100)),
                                          ((70, 30), (70, 100), (20, 30))):
            layout = write_json(small_layout([(x, y, 0.2, 0.2, 0)]))
            self.addCleanup(os.remove, layout)
            status, text = run_generator({"a.txt": wall}, self.out,
                                         ["--layout", layout])
            self.assertEqual(status, 0, text)
            alpha = load_image(self.path("w.png")).getchannel("A")
            with self.subTest(place=(x, y)):
                self.assertEqual(alpha.getpixel(open_at), 0)
                self.assertEqual(alpha.getpixel(drawn_at), 255)
        # Without the export, or with a file that is not one: an error that
        # says so.
        status, text = run_generator({"a.txt": wall}, self.out)
        self.assertEqual(status, 1)
        self.assertIn("needs the layout export (--layout)", text)
        broken = write_json({"design": [90, 130], "levelCount": 2,
                             "levels": []})
        self.addCleanup(os.remove, broken)
        status, text = run_generator({"a.txt": wall}, self.out,
                                     ["--layout", broken])
        self.assertEqual(status, 1)
        self.assertIn("not a layout export", text)

    def test_places_in_another_picture_follow_where_the_scene_puts_both(self):
        # A dress whose middle is written in another picture (frame=, "@"):
        # the body (60 x 100, its bottom-left corner at (10, 10)) or a mark
        # placed inside the body. Wherever the scene puts the dress,
        # it is drawn on that middle: (frame, mark's x in the body, dress's
        # x) -> the dress's middle in its 80-wide picture.
        dress = ('image "dress/1.png" 80 40 draw=garment frame="%s" '
                 'args="cx=@0.5 shoulders=0.1 hem=0.12 waist=0.3"\n')
        lines = ('image "body.png" 60 100 draw=person\n'
                 'image "mark.png" 10 10 draw=person\n')
        for frame, mark_x, dress_x, middle in (("body.png", 0, 40, 40),
                                              ("body.png", 0, 50, 30),
                                              ("mark.png", 20, 30, 40),
                                              ("mark.png", 45, 30, 65)):
            layout = small_layout([(45, 65, 0.3, 0.3, 0)])
            layout["DressScene"] = {"pictures": {
                "body.png": {"at": [40, 60]},
                "mark.png": {"at": [mark_x, 50], "in": "body.png"},
                "dress/%d.png": {"at": [dress_x, 40]}}}
            path = write_json(layout)
            self.addCleanup(os.remove, path)
            status, text = run_generator({"a.txt": lines + dress % frame},
                                         self.out, ["--layout", path])
            self.assertEqual(status, 0, text)
            alpha = load_image(self.path("dress/1.png")).getchannel("A")
            xs = [x for x in range(80) for y in range(40)
                  if alpha.getpixel((x, y)) >= 128]
            with self.subTest(frame=frame, dress_x=dress_x):
                self.assertAlmostEqual(sum(xs) / len(xs), middle, delta=1.5)
        # Places that cannot be found, an "@" on an argument that is no
        # place, a frame without a drawing, no export: errors that say so.
        partial = small_layout([(45, 65, 0.3, 0.3, 0)])
        partial["DressScene"] = {"pictures": {"body.png": {"at": [30, 50]},
                                              "d.png": {"at": [30, 40]}}}
        layout = write_json(partial)
        self.addCleanup(os.remove, layout)
        for line, extra, message in (
                (dress % "body.png", ["--layout", layout],
                 "no scene of the layout export places both"),
                ('image "d.png" 80 40 draw=garment frame="body.png" '
                 'args="hem=@0.5"\n', ["--layout", layout],
                 "no place argument 'hem'"),
                ('image "d.png" 80 40 frame="body.png"\n', [],
                 "needs draw=NAME"),
                (dress % "body.png", [], "needs the layout export")):
            with self.subTest(line=line, extra=extra):
                status, text = run_generator({"a.txt": lines + line},
                                             self.out, extra)
                self.assertEqual(status, 1, text)
                self.assertIn(message, text)

    def test_words_shift_and_boxes_change_the_picture(self):
        base = 'image "%s.png" 120 60 shape=roundrect color=88CCEE'
        self.generate({"a.txt": "\n".join([
            base % "plain", base % "words" + ' text="Hi|there"',
            base % "moved" + " shift=30,0"]) + "\n"})
        plain, words, moved = (load_image(self.path(n + ".png"))
                               for n in ("plain", "words", "moved"))
        self.assertNotEqual(plain.tobytes(), words.tobytes())
        self.assertEqual(moved.getpixel((10, 30))[3], 0)
        self.assertEqual(plain.getpixel((10, 30))[3], 255)

    def test_same_size_pictures_of_different_paths_differ(self):
        self.generate({"a.txt": 'image "a/one.png" 64 64\n'
                       'image "a/two.png" 64 64\n'})
        one = load_image(self.path("a/one.png")).tobytes()
        two = load_image(self.path("a/two.png")).tobytes()
        self.assertNotEqual(one, two)

    def test_atlas_plist_lists_every_frame_inside_its_sheet(self):
        frames = ["eyes%d.png" % i for i in range(1, 6)]
        self.generate({"a.txt": 'atlas "anim/blink.plist" 30 20 %s\n'
                       % " ".join('"%s"' % f for f in frames)})
        top = plist_dict(self.path("anim/blink.plist"))
        meta = dict(zip(*[iter(e.text for e in top["metadata"])] * 2))
        self.assertEqual(meta["textureFileName"], "blink.png")
        sheet = load_image(self.path("anim/blink.png"))
        self.assertEqual(meta["size"], "{%d,%d}" % sheet.size)
        kids = list(top["frames"])
        names = [k.text for k in kids[0::2]]
        self.assertEqual(names, frames)
        rects = []
        for d in kids[1::2]:
            info = dict(zip(*[iter(list(d))] * 2))
            info = {k.text: v for k, v in info.items()}
            x, y, w, h = map(int, info["frame"].text.replace("{", "")
                             .replace("}", "").split(","))
            self.assertEqual((w, h), (30, 20))
            self.assertLessEqual(x + w, sheet.width)
            self.assertLessEqual(y + h, sheet.height)
            rects.append((x, y))
        self.assertEqual(len(set(rects)), len(frames), "frames overlap")

    def test_particle_description_is_valid_and_its_texture_exists(self):
        self.generate({"a.txt": 'particle "fx/star.plist" maxParticles=60 '
                       'duration=0.6 color=FF0000\n'})
        top = plist_dict(self.path("fx/star.plist"))
        self.assertEqual(top["maxParticles"].tag, "integer")
        self.assertEqual(int(top["maxParticles"].text), 60)
        self.assertAlmostEqual(float(top["duration"].text), 0.6)
        self.assertAlmostEqual(float(top["startColorRed"].text), 1.0)
        self.assertAlmostEqual(float(top["startColorGreen"].text), 0.0)
        for key in ("particleLifespan", "speed", "startParticleSize",
                    "emissionRate"):
            self.assertGreater(float(top[key].text), 0, key)
        texture = top["textureFileName"].text
        img = load_image(self.path("fx/" + texture))
        self.assertEqual(img.mode, "RGBA")


class Miniatures(OutDirTest):
    """A picture with scene= shows the pack's own pictures of a screen
    where its layer lines put them, through its view window."""
    SCENE = ('image "s/bg.png" 100 100 color=E02020\n'
             'image "s/kid.png" 20 20 color=2040E0\n'
             'layer room "s/bg.png" 50 50\n'
             'layer room "s/kid.png" 75 25\n'
             # The whole screen, and its lower right quarter (world y up).
             'image "whole.png" 100 100 shape=none scene=room '
             'view=0,0,100,100 artbox=0,0,1,1\n'
             'image "corner.png" 100 100 shape=none scene=room '
             'view=50,0,100,50 artbox=0,0,1,1\n')

    def colour(self, name, xy):
        r, g, b, a = load_image(self.path(name)).getpixel(xy)
        self.assertEqual(a, 255, (name, xy))
        return "blue" if b > r + 60 else "red" if r > b + 60 else "other"

    def test_layers_show_where_the_screen_has_them(self):
        self.generate({"m.txt": self.SCENE})
        for name, xy, want in [("whole.png", (75, 75), "blue"),
                               ("whole.png", (25, 25), "red"),
                               ("whole.png", (75, 40), "red"),
                               ("corner.png", (50, 50), "blue"),
                               ("corner.png", (20, 20), "red")]:
            with self.subTest(picture=name, at=xy):
                self.assertEqual(self.colour(name, xy), want)

    def test_a_changed_layer_picture_remakes_the_miniatures(self):
        self.generate({"m.txt": self.SCENE})
        _, text = self.generate({"m.txt": self.SCENE})
        self.assertIn("0 generated, 4 up to date", text)
        _, text = self.generate({"m.txt": self.SCENE.replace("2040E0",
                                                             "20E040")})
        self.assertIn("3 generated, 1 up to date", text)
        self.assertEqual(self.colour("corner.png", (50, 50)), "other")

    def test_scenes_that_cannot_be_composed_are_manifest_errors(self):
        cases = [
            ('image "i.png" 10 10 scene=nothing view=0,0,9,9',
             "no layer lines for scene 'nothing'"),
            ('layer a "missing.png" 5 5\n'
             'image "i.png" 10 10 scene=a view=0,0,9,9',
             "layer 'missing.png' of scene 'a' is no plain picture"),
            ('image "j.png" 10 10 scene=b view=0,0,9,9\n'
             'layer b "j.png" 5 5\n'
             'image "i.png" 10 10 scene=b view=0,0,9,9',
             "layer 'j.png' of scene 'b' is no plain picture"),
            ('image "i.png" 10 10 scene=a', "scene= and view= go together"),
            ('image "i.png" 10 10 scene=a view=0,0,0,9', "is empty"),
            ('layer "a b" "x.png" 5 5', "is not letters, digits"),
            ('layer a "x.png" 5', "expected: layer SCENE"),
        ]
        for text, message in cases:
            with self.subTest(manifest=text):
                status, log_text = self.generate({"m.txt": text + "\n"},
                                                 ok=False)
                self.assertEqual(status, 1)
                self.assertIn(message, log_text)


class PngWriting(unittest.TestCase):
    def test_every_pixel_format_is_kept_and_read_back_exactly(self):
        # A picture with transparency, partial alpha and several colours per format.
        base = Image.new("RGBA", (37, 23), (0, 0, 0, 0))
        for x in range(37):
            for y in range(23):
                base.putpixel((x, y), ((x * 7) % 256, (y * 11) % 256, (x * y) % 256, (x + y * 5) % 256))
        for mode in ("RGBA", "RGB", "LA", "L", "P"):
            with self.subTest(mode=mode):
                img = base.convert(mode)
                data = assetgen.png_bytes(img)
                back = Image.open(io.BytesIO(data))
                back.load()
                self.assertEqual(back.mode, mode)
                self.assertEqual(back.size, img.size)
                self.assertEqual(back.tobytes(), img.tobytes())


class Sounds(OutDirTest):
    def test_speech_and_effects_are_audible_pcm_wavs(self):
        kinds = sorted(assetgen.EFFECT_DEFAULT_DUR)
        lines = "".join('sound "s/%s.wav" effect %s\n' % (k, k) for k in kinds)
        lines += 'sound "s/hello.wav" speech "Hello there"\n'
        lines += 'sound "s/long.wav" effect chime dur=2.5\n'
        status, text = run_generator({"a.txt": lines}, self.out,
                                     ["--strict"])
        self.assertEqual(status, 0, text)
        for name in [k + ".wav" for k in kinds] + ["hello.wav", "long.wav"]:
            with self.subTest(sound=name):
                rms, samples = wav_rms(self.path("s/" + name))
                self.assertGreater(rms, 100, "silent")
                self.assertGreater(len(samples), 0)
        with wave.open(self.path("s/long.wav")) as w:
            self.assertAlmostEqual(w.getnframes() / w.getframerate(), 2.5,
                                   delta=0.05)

    def decode_mp3(self, rel):
        with open(self.path(rel), "rb") as f:
            head = f.read(4)
        self.assertTrue(head[:3] == b"ID3" or
                        (head[0] == 0xFF and head[1] & 0xE0 == 0xE0),
                        "%s is not an MP3 stream: %r" % (rel, head))
        decoded = os.path.join(self.out, "decoded.wav")
        subprocess.run(["lame", "--quiet", "--decode", self.path(rel),
                        decoded], check=True)
        return wav_rms(decoded)

    def test_sounds_named_mp3_are_mp3(self):
        status, text = run_generator(
            {"a.txt": 'sound "s/pop.mp3" effect pop\n'
                      'sound "s/hi.mp3" speech "Hi"\n'}, self.out, ["--strict"])
        self.assertEqual(status, 0, text)
        for rel in ("s/pop.mp3", "s/hi.mp3"):
            with self.subTest(sound=rel):
                self.assertGreater(self.decode_mp3(rel)[0], 100, "silent")

    def test_music_is_an_mp3_that_fades_in_and_out(self):
        status, text = run_generator({"a.txt": 'music "m/tune.mp3"\n'},
                                     self.out, ["--strict"])
        self.assertEqual(status, 0, text)
        rms, samples = self.decode_mp3("m/tune.mp3")
        self.assertGreater(rms, 300, "silent")
        # A loop a child hears for a minute before it repeats.
        decoded, rate = loudness.read_samples(self.path("m/tune.mp3"))
        self.assertGreater(len(decoded) / rate, 60.0, "too short a loop")
        # Quiet ends keep the loop point free of a click.
        edge = 20
        for part in (samples[:edge], samples[-edge:]):
            self.assertLess(max(abs(s) for s in part), 0.05 * 32768)


    def test_loudest_overlap_stays_below_full_scale(self):
        # The game plays music at 0.7 and effects at full volume; level 1
        # plays a scrub or shower loop and the cry over the music, and a
        # praise word can come with a sparkle.
        manifest = {"a.txt": 'music "m.mp3"\n'
                             'sound "scrub.wav" effect scrub\n'
                             'sound "shower.wav" effect shower\n'
                             'sound "cry.wav" effect cry\n'
                             'sound "sparkle.wav" effect sparkle\n'
                             'sound "word.wav" speech "Awesome"\n'}
        status, text = run_generator(manifest, self.out, ["--strict"])
        self.assertEqual(status, 0, text)
        peak = {name: max(abs(v) for v in wav_rms(self.path(name))[1])
                for name in ("scrub.wav", "shower.wav", "cry.wav",
                             "sparkle.wav", "word.wav")}
        music = max(abs(v) for v in self.decode_mp3("m.mp3")[1])
        for name, loudest in (
                ("level 1", 0.7 * music + max(peak["scrub.wav"],
                                              peak["shower.wav"])
                 + peak["cry.wav"]),
                ("praise", 0.7 * music + peak["word.wav"]
                 + peak["sparkle.wav"])):
            with self.subTest(overlap=name):
                self.assertLess(loudest, 32767, peak)
        for name, value in peak.items():
            self.assertGreater(value, 3000, "%s is nearly silent" % name)

    def test_whimper_is_softer_than_rewards_and_praise(self):
        manifest = {"a.txt": 'sound "cry.wav" effect cry\n'
                             'sound "sparkle.wav" effect sparkle\n'
                             'sound "chime.wav" effect chime\n'
                             'sound "giggle.wav" effect giggle\n'
                             'sound "word.wav" speech "Awesome"\n'}
        status, text = run_generator(manifest, self.out, ["--strict"])
        self.assertEqual(status, 0, text)
        voiced = {name: loudness.voiced_rms(
            *loudness.read_samples(self.path(name)))
            for name in ("cry.wav", "sparkle.wav", "chime.wav", "giggle.wav",
                         "word.wav")}
        for name, value in voiced.items():
            if name != "cry.wav":
                with self.subTest(louder=name):
                    self.assertLess(voiced["cry.wav"], value, voiced)
        self.assertGreater(voiced["cry.wav"], 0.01, "the whimper is silent")

    def test_giggle_is_a_run_of_syllables(self):
        status, text = run_generator(
            {"a.txt": 'sound "g.wav" effect giggle\n'}, self.out,
            ["--strict"])
        self.assertEqual(status, 0, text)
        _, samples = wav_rms(self.path("g.wav"))
        # Loud and quiet 20 ms windows alternate: separate syllables.
        win = assetgen.SAMPLE_RATE // 50
        loud = [max(abs(v) for v in samples[i:i + win]) > 2000
                for i in range(0, len(samples) - win, win)]
        onsets = sum(1 for a, b in zip(loud, loud[1:]) if b and not a)
        self.assertGreaterEqual(onsets + loud[0], 4, loud)


class Incremental(OutDirTest):
    BASE = ('image "a.png" 20 20\n'
            'sound "b.wav" effect pop\n'
            'atlas "c.plist" 10 10 "one" "two"\n')

    def test_rerun_skips_and_only_changed_entries_are_remade(self):
        self.generate({"m.txt": self.BASE})
        _, text = self.generate({"m.txt": self.BASE})
        self.assertIn("0 generated, 3 up to date", text)

        # A changed entry is remade; the others stay.
        mtime_b = os.stat(self.path("b.wav")).st_mtime_ns
        _, text = self.generate({"m.txt": self.BASE.replace("20 20", "21 20")})
        self.assertIn("1 generated, 2 up to date", text)
        self.assertEqual(load_image(self.path("a.png")).size, (21, 20))
        self.assertEqual(os.stat(self.path("b.wav")).st_mtime_ns, mtime_b)

    def test_damaged_or_deleted_outputs_are_remade(self):
        self.generate({"m.txt": self.BASE})
        os.remove(self.path("c.png"))
        with open(self.path("a.png"), "wb") as f:
            f.write(b"broken")
        _, text = self.generate({"m.txt": self.BASE})
        self.assertIn("2 generated, 1 up to date", text)
        self.assertEqual(load_image(self.path("a.png")).size, (20, 20))
        self.assertTrue(os.path.exists(self.path("c.png")))

    def test_corrupt_state_file_regenerates_everything(self):
        self.generate({"m.txt": self.BASE})
        with open(self.path(assetgen.STATE_FILE), "w") as f:
            f.write("{not json")
        _, text = self.generate({"m.txt": self.BASE})
        self.assertIn("3 generated", text)
        self.assertIn("ignoring unreadable", text)

    def test_entries_that_leave_the_manifest_are_removed(self):
        self.generate({"m.txt": 'image "gone/x.png" 5 5\n'
                       'image "kept.png" 5 5\n'})
        self.generate({"m.txt": 'image "kept.png" 5 5\n'})
        self.assertFalse(os.path.exists(self.path("gone")))
        with open(self.path(assetgen.PATHS_FILE)) as f:
            self.assertEqual(f.read(), "kept.png\n")

    def test_changed_generator_remakes_everything(self):
        self.generate({"m.txt": self.BASE})
        real = assetgen.generator_digest
        assetgen.generator_digest = lambda: "another-version"
        try:
            _, text = self.generate({"m.txt": self.BASE})
        finally:
            assetgen.generator_digest = real
        self.assertIn("3 generated", text)


class ToolFailures(OutDirTest):
    def test_missing_sound_tool_writes_a_tone_and_strict_fails(self):
        saved = os.environ["PATH"]
        empty = tempfile.mkdtemp()
        os.environ["PATH"] = empty   # no sox, espeak-ng or lame
        try:
            manifest = {"m.txt": 'sound "s.wav" effect pop\n'
                                 'music "m.mp3"\n'}
            status, text = run_generator(manifest, self.out)
            self.assertEqual(status, 0, text)
            self.assertIn("is not installed", text)
            self.assertGreater(wav_rms(self.path("s.wav"))[0], 100)
            # Fallbacks are not stamped: they are retried on the next run.
            status, text = run_generator(manifest, self.out, ["--strict"])
            self.assertEqual(status, 1)
            self.assertIn("2 generated", text)
        finally:
            os.environ["PATH"] = saved
            os.rmdir(empty)

    def test_unwritable_output_folder_is_an_error_not_a_crash(self):
        blocker = os.path.join(self.out, "file")
        with open(blocker, "w") as f:
            f.write("x")
        status, text = run_generator({"m.txt": 'image "a.png" 4 4\n'},
                                     os.path.join(blocker, "pack"))
        self.assertEqual(status, 1)
        self.assertIn("error: cannot create", text)


RED_DOT_SVG = ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 36 36">'
               '<circle cx="18" cy="18" r="18" fill="#ff0000"/></svg>')


class ArtSet(OutDirTest):
    """The vector art set: used when its licence is known, refused when not,
    and plain shapes without it."""

    def make_set(self, name="@twemoji/svg", version="15.0.0",
                 licence="MIT"):
        folder = os.path.join(self.out, "..", os.path.basename(self.out)
                              + "-art")
        os.makedirs(folder, exist_ok=True)
        self.addCleanup(shutil.rmtree, folder, True)
        with open(os.path.join(folder, "package.json"), "w") as f:
            json.dump({"name": name, "version": version, "license": licence},
                      f)
        with open(os.path.join(folder, "1f34e.svg"), "w") as f:
            f.write(RED_DOT_SVG)
        return folder

    MANIFEST = {"m.txt": 'image "apple.png" 80 40 art=1f34e color=00FF00\n'
                         'image "card.png" 100 100 art=1f34e card=yes\n'
                         'image "wide.png" 90 30 art=1f34e fit=stretch\n'
                         'image "gone.png" 20 20 art=1f600 color=0000FF\n'}

    def test_known_set_is_drawn_and_credited(self):
        art = self.make_set()
        status, text = run_generator(self.MANIFEST, self.out,
                                     ["--art-dir", art])
        self.assertEqual(status, 0, text)
        apple = load_image(self.path("apple.png"))
        self.assertEqual(apple.size, (80, 40))
        # Kept square in the middle: red there, transparent at the sides.
        self.assertEqual(apple.getpixel((40, 20))[:3], (255, 0, 0))
        self.assertEqual(apple.getpixel((5, 20))[3], 0)
        # Stretched: red reaches across the whole width.
        wide = load_image(self.path("wide.png"))
        self.assertEqual(wide.getpixel((6, 15))[:3], (255, 0, 0))
        # A card under the picture: opaque at its edge, red in the middle.
        card = load_image(self.path("card.png"))
        self.assertEqual(card.getpixel((50, 48))[:3], (255, 0, 0))
        self.assertEqual(card.getpixel((12, 50))[3], 255)
        self.assertNotEqual(card.getpixel((12, 50))[:3], (255, 0, 0))
        # A picture the set lacks falls back to the shape, with a warning.
        self.assertIn("has no picture '1f600'", text)
        self.assertEqual(load_image(self.path("gone.png")).getpixel(
            (10, 10))[3], 255)
        with open(self.path("CREDITS.txt")) as f:
            credits = f.read()
        for words in ("Twemoji", "15.0.0", "CC-BY"):
            self.assertIn(words, credits)

    def test_unknown_sets_are_refused(self):
        cases = [("another/set", "1.0.0", "MIT"),
                 ("@twemoji/svg", "99.0.0", "MIT"),
                 ("@twemoji/svg", "15.0.0", "GPL-3.0")]
        for name, version, licence in cases:
            with self.subTest(name=name, version=version, licence=licence):
                art = self.make_set(name, version, licence)
                status, text = run_generator(self.MANIFEST, self.out,
                                             ["--art-dir", art])
                self.assertEqual(status, 1, text)
                self.assertIn("refusing", text)
                self.assertFalse(os.path.exists(self.path("apple.png")))

    def test_without_the_set_shapes_are_drawn_and_said_once(self):
        missing = os.path.join(self.out, "no-art-here")
        # Strict (as ./test.sh builds): an error, and no pack of shapes.
        status, text = run_generator(self.MANIFEST, self.out,
                                     ["--art-dir", missing, "--strict"])
        self.assertEqual(status, 1, text)
        self.assertIn("error: no art set", text)
        self.assertFalse(os.path.exists(self.path("apple.png")))
        status, text = run_generator(self.MANIFEST, self.out,
                                     ["--art-dir", missing])
        self.assertEqual(status, 0, text)
        self.assertEqual(text.count("warning: no art set"), 1, text)
        with open(self.path("CREDITS.txt")) as f:
            self.assertIn("WARNING: this pack was made without its art set",
                          f.read())
        # The shape in the manifest's colour, not the art.
        self.assertEqual(load_image(self.path("apple.png")).getpixel(
            (40, 20))[1] > 200, True)
        # Arriving art remakes the pictures that use it.
        _, text = run_generator(self.MANIFEST, self.out,
                                ["--art-dir", self.make_set()])
        self.assertIn("4 generated", text)
        self.assertEqual(load_image(self.path("apple.png")).getpixel(
            (40, 20))[:3], (255, 0, 0))


class Labels(OutDirTest):
    def test_file_names_only_in_the_labelled_pack(self):
        manifest = {"m.txt": 'image "a/one.png" 120 60 color=88CCEE\n'
                             'image "b/two.png" 120 60 color=88CCEE\n'}
        self.generate(manifest)
        plain = [load_image(self.path(p)).tobytes()
                 for p in ("a/one.png", "b/two.png")]
        self.assertEqual(plain[0], plain[1])
        status, text = run_generator(manifest, self.out, ["--labels"])
        self.assertEqual(status, 0, text)
        labelled = [load_image(self.path(p)).tobytes()
                    for p in ("a/one.png", "b/two.png")]
        self.assertNotEqual(labelled[0], labelled[1])
        self.assertNotEqual(labelled[0], plain[0])


def _re_escape(text):
    import re
    return re.escape(text)


if __name__ == "__main__":
    unittest.main()
