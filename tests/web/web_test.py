#!/usr/bin/python3
"""Plays the browser build (build-web/) in a headless Chromium by real touch events.

Usage: web_test.py --web DIR --case NAME [--runner PEBBLETOWN --assets DIR --replay-dir DIR]

Cases:
  play            a fresh browser: the consent and level 1 to its photo on the wall, by one finger; after a
                  reload the consent and the progress 2 are still there (level 2 opens) and so is the photo;
                  the page's back control asks whether to quit
  two-fingers     the same level with a second finger resting on the screen the whole time, and two
                  fingers put down in one touch event
  off-picture     a window wider than the picture: level 2's apple and banana dragged off the picture onto the
                  bars stay on its edge and are fed from there
  storage-refused a browser without IndexedDB: the page says so in its log and on the page, the game plays
  two-tabs        two tabs of one browser: the second waits ("play here"), the first saves and stops; level 1
                  played in the second and the first taking the game back keep the progress and the photo
  storage-cleared site data cleared and the database deleted while playing: written anew each time, the
                  progress and the photo are there after a reload
  lifecycle       a hidden page stops the game and writes its settings, a visible one goes on; a lost WebGL
                  context comes back with the textures
  mouse-and-keys  no touch screen: a click is a finger, Escape the back key, the page shows no back control
  quit-yes        the back control and yes on the quit question end the game with a play-again screen (no
                  frames run, the settings are written); a tap on it starts the game again on its main menu
                  without a reload, twice; then the menu's play button works
  parental-gate   each link (consent screen's privacy, the menu's more games, rate us and i) opens the
                  grown-up's question first; a wrong answer opens nothing, the right one opens the game's own
                  page from the folder in a new tab
  replay          replay scripts of the desktop tests run in the page (?script=): the trace on the console
                  is line for line the desktop runner's trace of the same script
  offline         a first visit leaves the page installable (no installability errors) and its service worker
                  holding every file; with the server gone the game starts and plays
  read-ahead      the selection reads the invited level's first pictures ahead (the start pack's list), in
                  the animation frames' spare time
  download-fails  a download refused (the program, the start pack) or a browser without WebAssembly shows
                  the problem card; its button tried once the server answers again starts the game; a levels
                  pack refused after the first frame holds the first touch past the consent, says so, and
                  comes by itself once the server answers; without WebGL the game fills the canvas at one
                  pixel per CSS pixel and a tap lands on its button

The touch steps come from a script in the runner's own script language (tests/web/*.txt); this driver
plays its commands in the game's own time (frames the page counts): `wait S`, `tap T`, `down T`, `move T`, `up T`, `drag T1 T2 [N [S]]`
(from where the finger is when it is already down), `expect-scene CLASS`, and `finger=N` after the target.
A target is `X Y` in world points or a quoted picture path, looked up in the running game.
Exit status 77 (a skip) when the browser build or Chromium is missing.
"""

import argparse
import base64
import glob
import json
import os
import shlex
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
WORLD_W, WORLD_H = 960.0, 1280.0
SKIP = 77


class Failure(Exception):
    pass


def eventually(test, seconds=6):
    """Whether test() comes true within the time (a loaded machine draws late)."""
    deadline = time.time() + seconds
    while not test():
        if time.time() > deadline:
            return False
        time.sleep(0.05)
    return True


def check(condition, message, page=None):
    if not condition:
        if page is not None:
            message += "\nlast console lines:\n" + page.console_text()
        raise Failure(message)


class Game:
    """The game on the page: its probes and the fingers on its canvas."""

    def __init__(self, page):
        self.page = page
        self.fingers = {}  # finger -> (x, y) in CSS pixels of the viewport

    def call(self, name, *args):
        types = json.dumps(["string"] * len(args))
        return self.page.eval("Module.ccall(%s, 'string', %s, %s)" % (json.dumps(name), types, json.dumps(list(args))))

    def scene(self):
        return self.call("pebble_web_scene")

    def box(self, picture):
        """World box (x, y, w, h) of the topmost visible node showing the picture, or None."""
        text = self.call("pebble_web_find", picture)
        return tuple(float(v) for v in text.split()) if text else None

    def find(self, picture):
        """World centre of that node, or None."""
        b = self.box(picture)
        return (b[0] + b[2] / 2, b[1] + b[3] / 2) if b else None

    def shows(self, picture):
        """Whether a visible node shows the picture at a real size (not scaled down to nothing)."""
        b = self.box(picture)
        return b is not None and b[2] > 1 and b[3] > 1

    def frames(self):
        return json.loads(self.call("pebble_web_stats"))["frames"]

    def wait_frames(self, count):
        """Waits until the game has run `count` more frames: script times are game time, which a loaded
        machine runs slower than the clock."""
        target = self.frames() + count
        deadline = time.time() + 10 + count / 6.0
        while self.frames() < target:
            check(time.time() < deadline, "the game ran no frames for a long time", self.page)
            time.sleep(0.01)

    def started(self, timeout=60):
        self.page.wait_for("Module.firstFrameMs !== undefined", timeout, "the first frame")
        self.fingers.clear()

    def to_page(self, world):
        box = self.page.eval("(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
                             " return [r.left, r.top, r.width, r.height]; })()")
        left, top, width, height = box
        return left + world[0] / WORLD_W * width, top + (WORLD_H - world[1]) / WORLD_H * height

    def resolve(self, target):
        if isinstance(target, str):
            # A node may still be arriving or moving in (a loaded machine draws late, and its game time
            # runs behind the clock): it is where it stays once two looks a few frames apart agree.
            deadline = time.time() + 8
            at = None
            while True:
                now = self.find(target)
                if (now and now == at) or time.time() > deadline:
                    at = now
                    break
                at = now
                self.wait_frames(3)
            check(at is not None, "no visible node shows %s (scene %s)" % (target, self.scene()), self.page)
            return self.to_page(at)
        return self.to_page(target)

    def _send(self, kind):
        points = [{"x": x, "y": y, "id": f, "radiusX": 2, "radiusY": 2, "force": 1}
                  for f, (x, y) in sorted(self.fingers.items())]
        self.page.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def down(self, at, finger=0):
        check(finger not in self.fingers, "finger %d is already down" % finger)
        self.fingers[finger] = at
        self._send("touchStart")

    def downs(self, points):
        """Several fingers put down in one touch event."""
        for finger, at in points:
            self.fingers[finger] = at
        self._send("touchStart")

    def move(self, at, finger=0):
        self.fingers[finger] = at
        self._send("touchMove")

    def up(self, finger=0):
        del self.fingers[finger]
        self._send("touchEnd")

    def click(self, at):
        # A mouse comes to a place before it presses there.
        self.page.call("Input.dispatchMouseEvent", type="mouseMoved", x=at[0], y=at[1])
        for kind in ("mousePressed", "mouseReleased"):
            self.page.call("Input.dispatchMouseEvent", type=kind, x=at[0], y=at[1], button="left", clickCount=1)
            time.sleep(1 / 30)

    def key(self, name, code):
        for kind in ("keyDown", "keyUp"):
            self.page.call("Input.dispatchKeyEvent", type=kind, key=name, code=name, windowsVirtualKeyCode=code)
        time.sleep(0.2)

    def tap_element(self, element_id):
        """A finger on a control of the page itself (not the canvas)."""
        box = self.page.eval("(() => { const r = document.getElementById(%s).getBoundingClientRect();"
                             " return [r.left + r.width / 2, r.top + r.height / 2, r.width]; })()" % json.dumps(element_id))
        check(box[2] > 0, "the page's %s control is not shown" % element_id, self.page)
        self.down((box[0], box[1]))
        time.sleep(1 / 30)
        self.up()
        time.sleep(0.2)


def parse_target(words):
    """A quoted picture (one word after shlex) or two numbers; returns (target, rest)."""
    try:
        return (float(words[0]), float(words[1])), words[2:]
    except (ValueError, IndexError):
        return words[0], words[1:]


def play_script(game, path, frame_slack=1.0, after=None):
    """Plays a script's commands; its times are game frames (1/60 s each), counted by the page.
    after: {line: function} runs the function once that line of the script has been played."""
    with open(path) as f:
        play_text(game, f.read(), path, frame_slack, after)


def play_text(game, text, path, frame_slack=1.0, after=None):
    lines = text.splitlines()
    for number, line in enumerate(lines, 1):
        if number > 1 and after and lines[number - 2].strip() in after:
            after[lines[number - 2].strip()]()
        words = shlex.split(line, comments=True)
        if not words:
            continue
        finger = 0
        if words and words[-1].startswith("finger="):
            finger = int(words.pop()[len("finger="):])
        op, args = words[0], words[1:]
        where = "%s:%d (%s)" % (os.path.basename(path), number, line.strip())
        if op == "wait":
            game.wait_frames(round(float(args[0]) * 60 * frame_slack))
        elif op == "expect-scene":
            deadline = time.time() + 6
            while game.scene() != args[0] and time.time() < deadline:
                time.sleep(0.05)
            check(game.scene() == args[0], "%s: running %s" % (where, game.scene()), game.page)
        elif op in ("tap", "down", "move", "up"):
            target, _ = parse_target(args)
            at = game.resolve(target)
            if op == "tap":
                game.down(at, finger)
                game.wait_frames(1)
                game.up(finger)
            elif op == "down":
                game.down(at, finger)
            elif op == "move":
                game.move(at, finger)
            else:
                game.move(at, finger)
                game.up(finger)
            game.wait_frames(1)
        elif op == "drag":
            start, rest = parse_target(args)
            end, rest = parse_target(rest)
            count = int(rest[0]) if rest else 10
            seconds = float(rest[1]) if len(rest) > 1 else 0.5
            a, b = game.resolve(start), game.resolve(end)
            if finger in game.fingers:
                game.move(a, finger)
            else:
                game.down(a, finger)
            game.wait_frames(1)
            # The moves spread over the drag's game time as the desktop runner does it: at least one
            # frame after each.
            total, done = round(seconds * 60), 0
            for i in range(1, count + 1):
                f = i / count
                game.move((a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f), finger)
                due = max(i, int(total * i / count))
                game.wait_frames(due - done)
                done = due
            game.up(finger)
            game.wait_frames(1)
        else:
            raise Failure("%s: %s is not a command this driver plays" % (where, op))


def read_file(page, path):
    """A file of the page's file system as bytes, or None."""
    data = page.eval("(() => { let bytes; try { bytes = Module.FS.readFile(%s); } catch (e) { return null; }"
                     " let text = ''; for (let i = 0; i < bytes.length; i += 32768)"
                     " text += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));"
                     " return btoa(text); })()" % json.dumps(path))
    return None if data is None else base64.b64decode(data)


def png_size(data):
    if data is None:
        return None
    check(data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", "not a PNG")
    return struct.unpack(">II", data[16:24])


STORED_JS = """(async () => {
  const db = await new Promise((ok, no) => { const r = indexedDB.open('/data'); r.onsuccess = () => ok(r.result);
                                            r.onerror = () => no(r.error); });
  try {
    if (!db.objectStoreNames.contains('FILE_DATA')) return {};
    const store = db.transaction('FILE_DATA').objectStore('FILE_DATA');
    const get = q => new Promise(ok => { q.onsuccess = () => ok(q.result); });
    const keys = await get(store.getAllKeys()), values = await get(store.getAll());
    const out = {};
    keys.forEach((k, i) => { const c = values[i].contents; if (c) out[k] = btoa(String.fromCharCode(...c.subarray(0, 64))); });
    return out;
  } finally { db.close(); }
})()"""


def stored_files(page):
    """What the browser's IndexedDB holds for the game (read there, not through the game's files):
    path -> the first 64 bytes."""
    return {path: base64.b64decode(head) for path, head in page.eval(STORED_JS).items()}


def check_stored(page, level, photos, what):
    """The IndexedDB holds this progress, the consent and these photos (960x1280)."""
    files = stored_files(page)
    settings = files.get("/data/settings.txt", b"").decode(errors="replace")
    check("level=%d" % level in settings.splitlines(), "%s: the stored settings are %r, not level=%d" %
          (what, settings, level), page)
    check("UserConsent=true" in settings.splitlines(), "%s: the stored settings lost the consent" % what, page)
    for photo in photos:
        check(png_size(files.get("/data/" + photo)) == (960, 1280), "%s: the storage lost %s (it holds %s)" %
              (what, photo, sorted(files)), page)


def stored_level(page):
    text = read_file(page, "/data/settings.txt")
    check(text is not None, "no settings file in the browser storage", page)
    for line in text.decode().splitlines():
        if line.startswith("level="):
            return int(line[len("level="):])
    return None


def wait_saved(page, timeout=10):
    page.wait_for("Module.pebbleSave && !Module.pebbleSave.busy && !Module.pebbleSave.again", timeout,
                  "the writes to the browser storage")


def finish_level_one(game, script):
    """Plays the script (consent, menu, selection, level 1) and checks the wall and the storage."""
    page = game.page
    play_script(game, script)
    check(game.scene() == "LastScene", "the photo wall is not showing (scene %s)" % game.scene(), page)
    check(game.shows("/data/level1.png"), "the photo wall does not show the level 1 photo", page)
    wait_saved(page)  # the last write has reached IndexedDB
    check(png_size(read_file(page, "/data/level1.png")) == (960, 1280), "the level 1 photo is not 960x1280", page)
    check(stored_level(page) == 2, "the stored progress is %s, not 2" % stored_level(page), page)


def after_reload(game):
    """A new visit: consent kept (the consent screen passes on by itself), progress 2 (level 2 opens),
    the photo still in the storage."""
    page = game.page
    page.reload()
    game.started()
    check(png_size(read_file(page, "/data/level1.png")) == (960, 1280), "the photo did not survive the reload", page)
    check(stored_level(page) == 2, "after the reload the stored progress is %s" % stored_level(page), page)
    page.wait_for("Module.ccall('pebble_web_scene', 'string', [], []) === 'MainScene'", 5,
                  "the main menu (the consent was kept)")
    # The page's own back control is the back key: on the main menu it asks whether to quit.
    time.sleep(0.5)
    game.tap_element("back")
    check(eventually(lambda: game.shows(QUIT_DIALOG)), "the back control did not bring the quit question", page)
    game.wait_frames(30)  # the question grows in (0.3 s of game time) before it takes touches
    play_script(game, os.path.join(HERE, "quit_no.txt"))
    check(eventually(lambda: not game.shows(QUIT_DIALOG)), "no did not close the quit question", page)
    play_script(game, os.path.join(HERE, "level2_opens.txt"))


QUIT_DIALOG = "main screen/are-you-sure-you-to-quit.png"


def case_play(page, args):
    game = Game(page)
    page.open(args.url)
    game.started()
    finish_level_one(game, os.path.join(HERE, "level1.txt"))
    after_reload(game)


def case_two_fingers(page, args):
    game = Game(page)
    page.open(args.url)
    game.started()
    # Two fingers put down in one event on the consent screen, away from its buttons: nothing happens,
    # and lifting them leaves the screen as it was.
    time.sleep(0.8)
    game.downs([(0, game.to_page((150, 200))), (1, game.to_page((800, 200)))])
    time.sleep(0.1)
    game.move(game.to_page((160, 210)), 0)
    game.move(game.to_page((790, 210)), 1)
    game.up(1)
    game.up(0)
    check(page.eval("window.pebbleTouchIds.size") >= 2, "the page saw fewer than two touch ids", page)
    check(game.scene() == "GDPRScene", "two fingers off the buttons left the consent screen", page)
    size = json.loads(game.call("pebble_web_stats"))
    # Two device pixels per CSS pixel would be 1200 x 1600; the canvas stops at the art's own pixels.
    check((size["width"], size["height"]) == (960, 1280), "the canvas has %sx%s pixels for 600x800 CSS "
          "pixels at two device pixels each, not the art's 960x1280" % (size["width"], size["height"]), page)
    # Level 1 with two fingers on the screen at once: one takes a tool, the other scrubs with it.
    finish_level_one(game, os.path.join(HERE, "level1_two_fingers.txt"))


def case_mouse_and_keys(page, args):
    """A computer's browser: the mouse is the finger, Escape the back key, no back control on the page."""
    game = Game(page)
    page.open(args.url)
    game.started()
    time.sleep(0.8)
    check(page.eval("document.getElementById('back').getBoundingClientRect().width") == 0,
          "the back control shows without a touch screen", page)
    game.click(game.resolve("GDPRView/i_agree.png"))
    check(eventually(lambda: game.scene() == "MainScene"), "a click on agree did not open the main menu", page)
    time.sleep(0.5)
    check(not game.shows(QUIT_DIALOG), "the quit question shows before any back key", page)
    game.key("Escape", 27)
    check(eventually(lambda: game.shows(QUIT_DIALOG)), "Escape did not bring the quit question", page)
    game.wait_frames(30)  # the question grows in (0.3 s of game time) before it takes touches
    game.click(game.resolve("main screen/no.png"))
    check(eventually(lambda: not game.shows(QUIT_DIALOG)), "a click on no left the quit question", page)


def quit_with_yes(game):
    """The back control, then yes on the quit question: the game ends and the page says so."""
    page = game.page
    game.tap_element("back")
    check(eventually(lambda: game.shows(QUIT_DIALOG)), "the back control did not bring the quit question", page)
    game.wait_frames(30)  # the question grows in (0.3 s of game time) before it takes touches
    # The game ends on the finger's touch: no frame is owed to it after that.
    game.down(game.resolve("main screen/yes.png"))
    time.sleep(1 / 30)
    game.up()
    check(eventually(lambda: page.eval("!document.getElementById('ended').hidden")),
          "yes did not end the game with the page's play-again screen", page)
    before = frames(game)
    time.sleep(0.5)
    check(frames(game) == before, "frames still run after the game ended", page)
    wait_saved(page)
    check(b"UserConsent=true" in (read_file(page, "/data/settings.txt") or b""),
          "the consent was not written when the game ended", page)


def case_quit_yes(page, args):
    """Quit -> yes ends the game in the page; a tap plays again without a reload, twice."""
    game = Game(page)
    page.open(args.url)
    game.started()
    page.eval("window.pebbleSamePage = true")  # gone if the page reloads
    time.sleep(0.8)
    play_script(game, os.path.join(HERE, "consent.txt"))
    for round_ in (1, 2):
        quit_with_yes(game)
        game.tap_element("ended")
        check(eventually(lambda: game.scene() == "MainScene" and not game.shows(QUIT_DIALOG)),
              "round %d: the tap did not start the game again on its main menu (scene %s)" % (round_, game.scene()), page)
        before = frames(game)
        check(eventually(lambda: frames(game) > before + 10), "the game runs no frames after playing again", page)
        check(page.eval("window.pebbleSamePage === true"), "playing again reloaded the page", page)
    play_script(game, os.path.join(HERE, "menu_play.txt"))


def shows_element(page, element_id):
    return page.eval("(() => { const e = document.getElementById(%s);"
                     " return !!e && e.getBoundingClientRect().width > 0; })()" % json.dumps(element_id))


def case_two_tabs(page, args):
    """One game per browser profile: an older tab plays (on its consent screen), a newer one says the
    game is open elsewhere and starts only after "play here" made the older one save and stop; the newer
    one's level and photo stay when the older one takes the game back."""
    older = Game(page)
    page.open(args.url)
    older.started()
    time.sleep(0.8)
    tab = page.new_tab()
    try:
        # Only the tab in front takes fingers (the other one is hidden, as on a tablet).
        newer = Game(tab)
        tab.call("Page.bringToFront")
        tab.open(args.url)
        tab.wait_for("document.getElementById('storage-card').dataset.state === 'asks'", 30,
                     "the card saying the game is open in another tab")
        time.sleep(0.5)
        check(tab.eval("Module.firstFrameMs === undefined"), "the second tab started a game while the first plays", tab)
        newer.tap_element("play-here")
        page.wait_for("document.getElementById('storage-card').dataset.state === 'asks' && Module.pebbleStorage.released",
                      15, "the first tab saying the game went on in another tab")
        newer.started()
        check(not shows_element(tab, "storage-card"), "the card still covers the game that now plays here", tab)
        finish_level_one(newer, os.path.join(HERE, "level1.txt"))
        check_stored(tab, 2, ["level1.png"], "after level 1 in the newer tab")
        # The older tab, still on its consent screen, cannot agree again over the newer one's progress:
        # its card takes the finger and its game writes nothing.
        writes = page.eval("Module.pebbleStorage.writes")
        page.call("Page.bringToFront")
        older.down(older.to_page((480, 380)))
        time.sleep(0.1)
        older.up()
        time.sleep(0.5)
        check(older.scene() == "GDPRScene", "a finger reached the older tab's game behind its card", page)
        check(page.eval("Module.pebbleStorage.writes") == writes, "the older tab wrote after giving the game away", page)
        check_stored(tab, 2, ["level1.png"], "after a finger on the older tab")
        # The older tab takes the game back: it reloads, the newer tab saves and stops, and the older
        # one plays on from level 2 with the photo.
        page.eval("window.pebbleOldPage = true")
        older.tap_element("play-here")
        page.wait_for("!window.pebbleOldPage && Module.firstFrameMs !== undefined", 30, "the older tab playing again")
        tab.wait_for("Module.pebbleStorage.released", 15, "the newer tab giving the game back")
        check(png_size(read_file(page, "/data/level1.png")) == (960, 1280), "the older tab has no level 1 photo", page)
        check(stored_level(page) == 2, "the older tab read progress %s, not 2" % stored_level(page), page)
        page.wait_for("Module.ccall('pebble_web_scene', 'string', [], []) === 'MainScene'", 10,
                      "the main menu in the older tab (the consent was read)")
        play_script(older, os.path.join(HERE, "level2_opens.txt"))
        older.page.eval("Object.defineProperty(document, 'hidden', { value: true, configurable: true });"
                        " document.dispatchEvent(new Event('visibilitychange'))")
        wait_saved(page)
        check_stored(page, 2, ["level1.png"], "after both tabs played")
        check(not [t for k, t in tab.console if k == "exception"], "the newer tab threw", tab)
    finally:
        tab.close()


def case_storage_cleared(page, args):
    """The browser's storage taken away while playing (the database deleted during level 1, the site
    data cleared on the photo wall): each time it is opened again and what the game holds is written
    anew; after a reload the consent, the progress and the photo are there."""
    game = Game(page)
    page.open(args.url)
    game.started()
    origin = args.url.rstrip("/")

    def cleared(how, js=None):
        reopened = page.eval("Module.pebbleStorage.reopened")
        if js:
            page.eval(js)
        else:
            page.call("Storage.clearDataForOrigin", origin=origin, storageTypes="indexeddb")
        check(eventually(lambda: page.eval("Module.pebbleStorage.reopened") > reopened, 10),
              "the storage was not opened again after %s" % how, page)
        wait_saved(page)

    play_script(game, os.path.join(HERE, "level1.txt"), after={
        "expect-scene BabySpaScene": lambda: cleared("deleting the database", "indexedDB.deleteDatabase('/data'); true"),
    })
    check(game.shows("/data/level1.png"), "the photo wall does not show the level 1 photo", page)
    wait_saved(page)
    check_stored(page, 2, ["level1.png"], "after level 1")
    cleared("clearing the site data")
    check_stored(page, 2, ["level1.png"], "after the site data was cleared on the photo wall")
    after_reload(game)


def tap_picture(game, picture, then_wait=True):
    at = game.resolve(picture)
    game.down(at)
    game.wait_frames(1)
    game.up()
    if then_wait:
        game.wait_frames(1)


def answer_gate(game, digits, opens=False):
    """Types digits on the open parental gate. When they open a page its new tab hides the game's, whose
    frames stop: nothing waits for them after the last key."""
    check(eventually(lambda: game.shows("gate/card.png")), "no parental gate is showing", game.page)
    game.wait_frames(20)  # the card pops in
    for i, d in enumerate(digits):
        tap_picture(game, "gate/key-%s.png" % d, then_wait=not (opens and i == len(digits) - 1))


def other_tabs(page):
    with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % page.port) as r:
        return [t for t in json.load(r) if t.get("type") == "page" and t["id"] != page.target]


# The links of the consent screen and the main menu, in the order they are pressed: the picture, the
# answer of the gate it opens (the gates ask 7+5, 8+6, 9+4, 6+5 in turn), the page it opens and words
# that page must hold.
LINKS = [
    ("GDPRView/privacy_policy.png", "12", "privacy.html", "sends nothing"),
    ("main screen/moregames.png", "14", "about.html#more-games", "CC-BY"),
    ("main screen/rate-us.png", "13", "about.html#rate-us", "Rate us"),
    ("main screen/quillfern.png", "11", "privacy.html", "Level photos"),
]


def case_parental_gate(page, args):
    """Every link stands behind the grown-up's question: nothing opens on the press, nor on a wrong
    answer; the right one opens the game's own page (shipped in the folder) in a new tab."""
    game = Game(page)
    page.open(args.url)
    game.started()
    time.sleep(0.8)
    for picture, answer, target, words in LINKS:
        if picture.startswith("main screen/") and game.scene() != "MainScene":
            tap_picture(game, "GDPRView/i_agree.png")
            check(eventually(lambda: game.scene() == "MainScene"), "agree did not open the main menu", page)
            game.wait_frames(30)
        opened = page.eval("(Module.pagesOpened || []).length")
        tap_picture(game, picture)
        check(eventually(lambda: game.shows("gate/card.png")), "%s opened no parental gate" % picture, page)
        # A child's taps: a wrong answer opens nothing and the gate stays for another try.
        answer_gate(game, "99")
        game.wait_frames(30)
        check(page.eval("(Module.pagesOpened || []).length") == opened and not other_tabs(page),
              "%s opened a page before the grown-up's answer" % picture, page)
        check(game.shows("gate/card.png"), "one wrong answer closed the gate", page)
        answer_gate(game, answer, opens=True)
        check(eventually(lambda: page.eval("(Module.pagesOpened || []).length") == opened + 1),
              "the right answer after %s opened no page" % picture, page)
        check(page.eval("Module.pagesOpened[Module.pagesOpened.length - 1]") == target,
              "%s opened %s, not %s" % (picture, page.eval("Module.pagesOpened"), target), page)
        check(eventually(lambda: any(t["url"].endswith("/" + target) for t in other_tabs(page))),
              "no new tab shows %s (tabs: %s)" % (target, [t["url"] for t in other_tabs(page)]), page)
        with urllib.request.urlopen(args.url + target.split("#")[0]) as r:
            text = r.read().decode()
        check(words in text, "the page %s does not say %r" % (target, words))
        for t in other_tabs(page):
            urllib.request.urlopen("http://127.0.0.1:%d/json/close/%s" % (page.port, t["id"])).close()
        page.call("Page.bringToFront")
        check(eventually(lambda: not page.eval("document.hidden")), "the game's tab did not come back", page)
        check(not game.shows("gate/card.png"), "the gate stayed after the right answer", page)


def case_storage_refused(page, args):
    game = Game(page)
    page.call("Page.addScriptToEvaluateOnNewDocument",
              source="Object.defineProperty(window, 'indexedDB', { get() { return undefined; } });")
    page.open(args.url)
    game.started()
    play_script(game, os.path.join(HERE, "consent_and_menu.txt"))
    said = [t for _, t in page.console if "keeps no storage" in t]
    check(said, "no log line says the storage is missing", page)
    check(shows_element(page, "storage-note") and "only until" in page.eval("document.getElementById('storage-note').textContent"),
          "the page does not say that progress is not kept", page)
    check(not [t for k, t in page.console if k == "exception"], "the page threw", page)


def case_read_ahead(page, args):
    """The selection reads the invited level's first pictures ahead from the start pack's list, in the
    animation frames' spare time (a page has no worker thread), and the level then opens."""
    game = Game(page)
    progress = ["--start-scene", "SelectionScene", "--set-setting", "UserConsent=true", "--set-setting", "level=2"]
    page.open(args.url + "?" + urllib.parse.urlencode([("arg", a) for a in progress]))
    game.started()
    deadline = time.time() + 20
    while True:
        stats = json.loads(game.call("pebble_web_stats"))
        if stats["readAhead"] > 0 or time.time() > deadline:
            break
        time.sleep(0.1)
    check(stats["listed"], "the page has no list of the levels' first pictures (the start pack lacks it)", page)
    check(stats["readAhead"] > 0, "the selection read nothing ahead: %s" % stats, page)
    check(not [t for k, t in page.console if k == "exception"], "the page threw", page)


def frames(game):
    return json.loads(game.call("pebble_web_stats"))["frames"]


def canvas_pixels(page, points):
    """The canvas's colours at CSS points of the page, read from a screenshot."""
    from PIL import Image  # Debian's python3-pil, which the asset generator needs too
    import io
    data = base64.b64decode(page.call("Page.captureScreenshot", format="png")["data"])
    image = Image.open(io.BytesIO(data)).convert("RGB")
    return [image.getpixel((int(x), int(y))) for x, y in points]


def case_lifecycle(page, args):
    game = Game(page)
    page.open(args.url)
    game.started()
    play_script(game, os.path.join(HERE, "consent_and_menu.txt"))
    # Another tab: the game stops (no frames), writes its settings; back again, it goes on.
    saved = page.eval("Module.savedCount || 0")
    page.eval("Object.defineProperty(document, 'hidden', { value: true, configurable: true });"
              " document.dispatchEvent(new Event('visibilitychange'))")
    before = frames(game)
    time.sleep(0.5)
    check(frames(game) == before, "frames ran while the page was hidden", page)
    check(page.eval("Module.savedCount || 0") > saved or page.eval("Module.pebbleSave.busy"),
          "going to the background wrote nothing to the storage", page)
    page.eval("Object.defineProperty(document, 'hidden', { value: false, configurable: true });"
              " document.dispatchEvent(new Event('visibilitychange'))")
    check(eventually(lambda: frames(game) > before + 10), "the game did not go on after the page came back", page)
    # A lost drawing context: once it is back the selection looks as before (its textures reloaded).
    # The points are on the level icons and the background, away from the falling stars.
    points = [game.to_page(p) for p in ((760, 320), (520, 540), (200, 700), (100, 200), (880, 120))]
    looks = canvas_pixels(page, points)
    check(page.eval("(() => { const gl = document.getElementById('canvas').getContext('webgl');"
                    " const e = gl && gl.getExtension('WEBGL_lose_context'); if (!e) return false;"
                    " e.loseContext(); setTimeout(() => e.restoreContext(), 300); return true; })()"),
          "the canvas has no WebGL context to lose", page)
    time.sleep(1.5)
    after = canvas_pixels(page, points)
    for p, a, b in zip(points, looks, after):
        check(max(abs(x - y) for x, y in zip(a, b)) < 24, "at %s the canvas was %s and is %s after the lost "
              "context" % (p, a, b), page)
    check(game.scene() == "SelectionScene", "the scene changed with the lost context", page)


# Replay scripts that run in the page as on the desktop: (script, runner arguments). Their traces must be
# identical line for line.
REPLAYS = [
    ("care/baby_spa.txt", ["--start-scene", "BabySpaScene", "--set-setting", "level=1",
                           "--set-setting", "UserConsent=true"]),
    # The page's pack has no demo scene: the lost context is replayed on the game's own screens.
    ("shell/pause_keeps_consent.txt", None),
    ("runner/bad_command.txt", None),
    ("care/level2_off_picture.txt", None),
    # The two-finger table: a finger rests on one tool, another drags a second one.
    ("two_fingers/level1_bath.txt", None),
    ("two_fingers/level2_toys.txt", None),
    ("two_fingers/level6_juice.txt", None),
    ("two_fingers/level10_bottles.txt", None),
]


def header_args(path):
    with open(path) as f:
        for line in f:
            if line.strip().startswith("# --- restart"):
                break
            if line.strip().startswith("# args:"):
                return shlex.split(line.split(":", 1)[1])
    return []


def case_replay(page, args):
    for script, extra in REPLAYS:
        path = os.path.join(args.replay_dir, script)
        extra = header_args(path) if extra is None else extra
        with tempfile.TemporaryDirectory() as work:
            os.makedirs(os.path.join(work, "data"))
            desktop = subprocess.run([args.runner, "--headless", "--assets", args.assets, "--data-dir",
                                      os.path.join(work, "data"), "--script", path, "--trace", "-"] + extra,
                                     cwd=work, capture_output=True, text=True, timeout=120)
        query = urllib.parse.urlencode([("script", "/replay/" + script)] + [("arg", a) for a in extra])
        page.open(args.url + "?" + query)
        page.wait_for("Module.scriptStatus !== undefined", 120, "the end of " + script)
        status = page.eval("Module.scriptStatus")
        trace = [t for kind, t in page.console if kind == "log" and t.startswith("{")]
        want = desktop.stdout.splitlines()
        check(status == desktop.returncode, "%s: status %s in the page, %s on the desktop (%s)" %
              (script, status, desktop.returncode, desktop.stderr.strip()), page)
        for i, (a, b) in enumerate(zip(want, trace)):
            check(a == b, "%s: trace line %d differs:\n  desktop: %s\n  page:    %s" % (script, i + 1, a, b))
        check(len(want) == len(trace), "%s: %d trace lines on the desktop, %d in the page" %
              (script, len(want), len(trace)), page)
        print("replay %s: %d identical trace lines, status %s" % (script, len(trace), status))


def case_off_picture(page, args):
    """Level 2 in a window wider than the picture (bars beside it): the apple, then the banana, dragged
    off the picture onto a bar stay on the picture's edge, and are fed from there."""
    game = Game(page)
    start = ["--start-scene", "BabyCareScene", "--set-setting", "level=2", "--set-setting", "UserConsent=true"]
    page.open(args.url + "?" + urllib.parse.urlencode([("arg", a) for a in start]))
    game.started()
    apple, banana = "2 baby care scene/btns/apple.png", "2 baby care scene/btns/banana.png"
    left = game.to_page((0, 0))[0]
    check(left > 100, "the picture has no bar beside it (its left edge at %s CSS pixels)" % left, page)

    def ends_on_the_edge(food, x):
        at = game.find(food)
        check(at is not None and abs(at[0] - x) < 1, "%s is at %s after the drag off the picture, not on its "
              "edge x = %s" % (food, at, x), page)
        return at

    # Dragged onto the left bar (world x -220): the finger goes on off the picture, the apple stops.
    play_text(game, 'wait 1.2\ndrag "%s" -220 302 30 1\nwait 0.2\n' % apple, "apple off")
    at = ends_on_the_edge(apple, 0)
    play_text(game, 'drag %s %s 540 600 60 1\nwait 2.2\n' % at, "apple fed")
    # The banana onto the right bar, then fed from the edge.
    play_text(game, 'drag "%s" 1180 300 60 1\nwait 0.2\n' % banana, "banana off")
    at = ends_on_the_edge(banana, 960)
    play_text(game, 'drag %s %s 540 600 60 1\nwait 2.2\n' % at, "banana fed")
    check(eventually(lambda: not game.shows(apple) and not game.shows(banana)),
          "the apple and the banana were not both eaten", page)
    check(game.scene() == "BabyCareScene", "the level did not go on (running %s)" % game.scene(), page)


def installability(page):
    errors = page.call("Page.getInstallabilityErrors")["installabilityErrors"]
    return [e.get("errorId") for e in errors]


def cache_state(page):
    """{cache name: number of entries} of the page's origin."""
    return page.eval("(async () => { const out = {}; for (const name of await caches.keys())"
                     " out[name] = (await (await caches.open(name)).keys()).length; return out; })()")


def served_files(web):
    with open(os.path.join(web, "sw.js")) as f:
        text = f.read()
    start = text.index("const FILES = ") + len("const FILES = ")
    return json.loads(text[start:text.index(";", start)])


def tap_agree(game):
    time.sleep(0.5)
    game.down(game.resolve("GDPRView/i_agree.png"))
    game.wait_frames(1)
    game.up()
    check(eventually(lambda: game.scene() == "MainScene"), "agree did not open the main menu", game.page)


def case_offline(page, args):
    game = Game(page)
    page.call("Network.enable")
    page.call("Network.setCacheDisabled", cacheDisabled=True)  # only the service worker can keep a file
    page.open(args.url)
    game.started()
    page.wait_for("Module.levelsReady && Module.offlineReady", 30, "the service worker keeping the files")
    check(installability(page) == [], "the browser would not install the page: %s" % installability(page), page)
    manifest = page.call("Page.getAppManifest")
    check(not manifest.get("errors"), "the manifest has errors: %s" % manifest.get("errors"), page)
    files = served_files(args.web)
    check(eventually(lambda: list(cache_state(page).values()) == [len(files)], 15),
          "the service worker keeps %s, not the %d files of the version" % (cache_state(page), len(files)), page)
    # The server goes away: the page and the game come from the service worker.
    args.server.close()
    page.open(args.url)
    game.started()
    page.wait_for("Module.levelsReady", 10, "the levels' pictures from the offline copy")
    tap_agree(game)
    # The privacy page the consent points to opens offline too, as itself (not as the game's page).
    page.open(args.url + "privacy.html")
    check(page.eval("!document.getElementById('canvas') && /rivacy/.test(document.title + document.body.innerText)"),
          "offline, privacy.html is not the privacy page", page)


def problem_shown(page):
    return page.eval("(() => { const p = document.getElementById('problem');"
                     " return p.hidden ? null : document.getElementById('problem-title').textContent; })()")


# (what goes wrong, the server's refusal or a page script, the problem the card names)
DOWNLOAD_FAILURES = [
    ("the program", lambda path: path.endswith(".wasm"), None, "download"),
    ("the start pack", lambda path: path.startswith("/start."), None, "download"),
    ("no WebAssembly", None, "delete window.WebAssembly;", "noWasm"),
]


def fresh_downloads(page):
    """Every file from the server: neither the browser's cache nor a service worker answers."""
    page.call("Network.enable")
    page.call("Network.setCacheDisabled", cacheDisabled=True)
    page.call("Network.setBypassServiceWorker", bypass=True)


def case_download_fails(page, args):
    game = Game(page)
    fresh_downloads(page)
    for what, refuse, script, kind in DOWNLOAD_FAILURES:
        added = None
        if script:
            added = page.call("Page.addScriptToEvaluateOnNewDocument", source=script)["identifier"]
        args.server.refuse = refuse
        page.open(args.url)
        page.wait_for("Module.loadProblem", 30, "the problem card (%s)" % what)
        check(page.eval("Module.loadProblem") == kind, "%s: the card says %s" % (what, page.eval("Module.loadProblem")), page)
        check(problem_shown(page), "%s: the problem card is not shown" % what, page)
        check(page.eval("Module.firstFrameMs === undefined"), "%s: the game drew all the same" % what, page)
        # The cause goes away; the card's button starts the game.
        args.server.refuse = None
        if added:
            page.call("Page.removeScriptToEvaluateOnNewDocument", identifier=added)
        page.eval("window.pebbleOldPage = true")
        game.tap_element("retry")
        page.wait_for("!window.pebbleOldPage", 20, "the reload by the retry button (%s)" % what)
        game.started()
        check(not problem_shown(page), "%s: the problem card stays after a retry that worked" % what, page)
        print("%s: the card, then the game after its button" % what)
    # The levels' pack refused after the first frame: the consent plays, the next touch waits and says so.
    args.server.refuse = lambda path: path.startswith("/levels.")
    page.open(args.url)
    game.started()
    tap_agree(game)
    time.sleep(0.5)
    game.down(game.to_page((480, 640)))
    game.up()
    check(eventually(lambda: not page.eval("document.getElementById('waiting').hidden")),
          "a touch held for the levels' pictures says nothing", page)
    check(page.eval("!Module.levelsReady"), "the levels' pack was there although refused", page)
    args.server.refuse = None
    page.wait_for("Module.levelsReady", 20, "the levels' pictures once the server answers")
    check(eventually(lambda: page.eval("document.getElementById('waiting').hidden")), "the waiting line stays", page)
    play_script(game, os.path.join(HERE, "level1_opens.txt"))
    # Without WebGL the game is drawn by SDL's software renderer: on the whole canvas, one pixel per CSS
    # pixel, and a tap lands on the button it is on.
    plain = browser.Browser(width=600, height=800, scale=2, flags=["--disable-webgl", "--disable-3d-apis"])
    try:
        soft = Game(plain)
        plain.open(args.url)
        soft.started()
        check(plain.eval("window.pebbleSoftwareDrawing === true"), "the browser has WebGL after all", plain)
        size = json.loads(soft.call("pebble_web_stats"))
        css = plain.eval("(() => { const r = canvas.getBoundingClientRect(); return [canvas.width, canvas.height,"
                         " Math.round(r.width), Math.round(r.height)]; })()")
        check(css[0] == css[2] and css[1] == css[3] and (size["width"], size["height"]) == (css[0], css[1]),
              "without WebGL the canvas is %sx%s for a %sx%s box and the game draws %sx%s"
              % (css[0], css[1], css[2], css[3], size["width"], size["height"]), plain)
        tap_agree(soft)
    finally:
        plain.close()


CASES = {"play": case_play, "off-picture": case_off_picture, "two-fingers": case_two_fingers,
         "storage-refused": case_storage_refused,
         "lifecycle": case_lifecycle, "mouse-and-keys": case_mouse_and_keys, "replay": case_replay,
         "quit-yes": case_quit_yes, "two-tabs": case_two_tabs, "storage-cleared": case_storage_cleared,
         "parental-gate": case_parental_gate, "offline": case_offline, "download-fails": case_download_fails,
         "read-ahead": case_read_ahead}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", required=True, help="the build-web folder")
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    parser.add_argument("--runner")
    parser.add_argument("--assets")
    parser.add_argument("--replay-dir")
    args = parser.parse_args()
    for name in ("web", "runner", "assets", "replay_dir"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    if not glob.glob(os.path.join(args.web, "pebbletown.*.wasm")):
        print("SKIPPED: no browser build in %s (./play.sh --web --no-serve or ./test.sh makes it)" % args.web)
        return SKIP
    if not os.access(browser.CHROMIUM, os.X_OK):
        print("SKIPPED: no Chromium at %s (scripts/install-web-tools.sh installs it)" % browser.CHROMIUM)
        return SKIP
    server = browser.StaticServer(args.web, 0, {"/replay/": args.replay_dir} if args.replay_dir else {})
    args.url, args.server = server.url, server
    # The two-finger case runs on a screen with two device pixels per CSS pixel, as phones and tablets have.
    page = browser.Browser(width=900 if args.case == "off-picture" else 600, height=800,
                           touch=args.case != "mouse-and-keys",
                           scale=2 if args.case in ("two-fingers", "mouse-and-keys") else 1)
    # Every touch identifier the canvas sees, for the two-finger case.
    page.call("Page.addScriptToEvaluateOnNewDocument", source=(
        "window.pebbleTouchIds = new Set(); addEventListener('touchstart', e => {"
        " for (const t of e.changedTouches) window.pebbleTouchIds.add(t.identifier); }, true);"))
    try:
        CASES[args.case](page, args)
        exceptions = [t for k, t in page.console if k == "exception"]
        check(not exceptions, "the page threw: %s" % exceptions[:3])
    except (Failure, TimeoutError, RuntimeError) as e:
        print("FAILED (%s): %s" % (args.case, e))
        return 1
    finally:
        page.close()
        args.server.close()
    print("passed: %s" % args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
