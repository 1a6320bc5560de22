"""The screen as the game composes it, from the runner's `dump` and the pack's
pictures: where each node's picture lies in the world and which of its pixels
are drawn. Used by the tests that check what a child aims at is drawn there
(test_targets.py) and that the photo wall's photos show (test_wall.py).

World points: origin bottom-left, y up, as the game places nodes.
"""

import json
import math
import os
import subprocess
import tempfile

from PIL import Image


def play(runner, assets, start_scene, script, settings=("UserConsent=true",),
         data_dir=None, keep=None):
    """Runs `script` (a list of script lines) headless from `start_scene` and
    returns the dumps it made: a list of node lists, in order."""
    runner, assets = os.path.abspath(runner), os.path.abspath(assets)
    with tempfile.TemporaryDirectory(prefix="composed-") as tmp:
        data = data_dir or os.path.join(tmp, "data")
        path = os.path.join(tmp, "script.txt")
        trace = os.path.join(tmp, "trace.jsonl")
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(script) + "\n")
        args = [runner, "--headless", "--assets", assets, "--data-dir", data,
                "--script", path, "--trace", trace]
        if start_scene:
            args += ["--start-scene", start_scene]
        for s in settings:
            args += ["--set-setting", s]
        done = subprocess.run(args, cwd=keep or tmp, capture_output=True,
                              text=True, timeout=300)
        if done.returncode != 0:
            raise RuntimeError("%s failed (%d): %s" % (" ".join(args),
                                                       done.returncode,
                                                       done.stderr[-2000:]))
        dumps = []
        with open(trace, encoding="utf-8") as f:
            for line in f:
                ev = json.loads(line)
                if ev.get("ev") != "node":
                    continue
                if ev["parent"] is None:
                    dumps.append([])
                dumps[-1].append(ev)
        return [Screen(nodes, assets) for nodes in dumps]


def matches(node, subset):
    """Whether the node line has every key of `subset` with its value; a
    "pictures" key lists the pictures any of which will do."""
    return all(node.get("picture") in v if k == "pictures" else
               node.get(k) == v for k, v in subset.items())


class Placed:
    """A node's picture as it lies in the world: centre, size in points
    along its own axes, clockwise degrees, and its pixels."""

    def __init__(self, picture_path, image, center, scale, rotation):
        self.path = picture_path
        self.image = image.convert("RGBA")
        self.alpha = self.image.getchannel("A").load()
        self.w, self.h = self.image.size
        self.center, self.scale, self.rotation = center, scale, rotation
        a = math.radians(rotation)
        self.cos, self.sin = math.cos(a), math.sin(a)

    def pixel(self, x, y):
        """(column, row) of the picture under world point (x, y), or None."""
        dx, dy = x - self.center[0], y - self.center[1]
        # Undo the clockwise turn (y up): turn counter-clockwise.
        lx = dx * self.cos - dy * self.sin
        ly = dx * self.sin + dy * self.cos
        if self.scale[0] == 0 or self.scale[1] == 0:
            return None
        u = lx / abs(self.scale[0]) + self.w / 2
        v = self.h / 2 - ly / abs(self.scale[1])
        if 0 <= u < self.w and 0 <= v < self.h:
            return int(u), int(v)
        return None

    def alpha_at(self, x, y):
        p = self.pixel(x, y)
        return self.alpha[p] if p else 0

    def inside(self, x, y, drawn=128):
        """Whether (x, y) lies between drawn pixels of the picture's row: on
        the thing or inside its outline, for things drawn see-through where
        what is in them shows (a glass, a jar, a juicer's window)."""
        p = self.pixel(x, y)
        if not p:
            return False
        if not hasattr(self, "_rows"):
            self._rows = []
            for v in range(self.h):
                cols = [u for u in range(self.w) if self.alpha[u, v] >= drawn]
                self._rows.append((cols[0], cols[-1]) if cols else None)
        span = self._rows[p[1]]
        return span is not None and span[0] <= p[0] <= span[1]

    def corners(self):
        hw, hh = self.w * abs(self.scale[0]) / 2, self.h * abs(self.scale[1]) / 2
        out = []
        for ux, uy in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            lx, ly = ux * hw, uy * hh
            out.append((self.center[0] + lx * self.cos + ly * self.sin,
                        self.center[1] - lx * self.sin + ly * self.cos))
        return out

    def points(self, step):
        """World points on a grid over the picture, `step` points apart."""
        hw, hh = self.w * abs(self.scale[0]) / 2, self.h * abs(self.scale[1]) / 2
        ys = _grid(-hh, hh, step)
        for lx in _grid(-hw, hw, step):
            for ly in ys:
                yield (self.center[0] + lx * self.cos + ly * self.sin,
                       self.center[1] - lx * self.sin + ly * self.cos)


def _grid(lo, hi, step):
    n = max(1, int((hi - lo) / step))
    return [lo + (i + 0.5) * (hi - lo) / n for i in range(n)]


class Screen:
    """One dump: the running scene's nodes with their pictures."""

    def __init__(self, nodes, assets):
        self.nodes, self.assets = nodes, assets
        self.by_index = {n["index"]: n for n in nodes}
        self._images = {}

    def find(self, subset, nth=1):
        found = [n for n in self.nodes if matches(n, subset)]
        if len(found) < nth:
            raise LookupError("no node %s (#%d) in the dump" % (subset, nth))
        return found[nth - 1]

    def chain(self, node):
        out = []
        while node is not None:
            out.append(node)
            node = self.by_index.get(node["parent"])
        return out

    def image(self, picture):
        if picture not in self._images:
            path = picture if os.path.isabs(picture) else \
                os.path.join(self.assets, picture)
            img = Image.open(path)
            img.load()
            self._images[picture] = img
        return self._images[picture]

    def placed(self, node, picture=None):
        """The node's picture (or another picture of the same size, such as
        the other numbered choices of a dress-up slot) where the node lies."""
        sx = sy = 1.0
        rot = 0.0
        for n in self.chain(node):
            sx *= n["scale"][0]
            sy *= n["scale"][1]
            rot += n["rot"]
        bx, by, bw, bh = node["box"]
        return Placed(picture or node["picture"],
                      self.image(picture or node["picture"]),
                      (bx + bw / 2, by + bh / 2), (sx, sy), rot)

    def draw_order(self):
        """Visible nodes from the bottom to the top as the game draws them:
        children by z, then in the order they were added; a child with a
        negative z under its parent."""
        kids = {}
        for n in self.nodes:
            kids.setdefault(n["parent"], []).append(n)
        out = []

        def visit(n):
            children = sorted(kids.get(n["index"], []),
                              key=lambda c: (c["z"], c["index"]))
            for c in children:
                if c["z"] < 0:
                    visit(c)
            out.append(n)
            for c in children:
                if c["z"] >= 0:
                    visit(c)
        for root in kids.get(None, []):
            visit(root)
        return [n for n in out if n["visible"]]


def box_points(box, step):
    """World points on a grid over an axis-aligned box [x, y, w, h]."""
    x, y, w, h = box
    return [(px, py) for px in _grid(x, x + w, step)
            for py in _grid(y, y + h, step)]
