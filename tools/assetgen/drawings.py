"""Pictures the generator draws itself: the characters in layered parts, their
faces, hair and clothes, and the furniture of the screens.

Each drawing is a function (w, h, base colour, args) -> RGBA PIL image of
exactly w x h; args are the manifest's args="key=value ..." as strings.  Coordinates below are fractions of the picture (0, 0 top left), so a
drawing keeps its look at whatever size the manifest asks for.
"""

import math

DRAWINGS = {}
# Drawings drawn to the game's own places: they get the layout export as a
# keyword argument `layout`.
USES_LAYOUT = set()
# The arguments of a drawing that are places in its picture, by kind (see
# places.KINDS): the manifest may write them in another picture (frame=).
PLACES = {}


def drawing(name, layout=False, places=None):
    def register(fn):
        DRAWINGS[name] = fn
        if layout:
            USES_LAYOUT.add(name)
        PLACES[name] = places or {}
        return fn
    return register


def draw(name, w, h, base, args, layout=None):
    """Runs the drawing `name`; `layout` is the game's layout export (see
    read_layout), needed by the drawings registered with layout=True."""
    if name not in USES_LAYOUT:
        return DRAWINGS[name](w, h, base, args)
    if layout is None:
        raise ValueError("the drawing '%s' is drawn to the game's places and "
                         "needs the layout export (--layout)" % name)
    return DRAWINGS[name](w, h, base, args, layout=layout)


def read_layout(path):
    """The build's layout export (tools/layout/export_layout.cpp): a dict
    with the design size, the level rows and the places of the scenes; see
    the README's "The layout export"."""
    import json
    with open(path, "r", encoding="utf-8") as f:
        layout = json.load(f)
    if not isinstance(layout, dict) or "design" not in layout or \
            len(layout.get("levels", [])) != layout.get("levelCount"):
        raise ValueError("not a layout export (design, levelCount, levels)")
    return layout


def _mix(c, other, t):
    return tuple(round(a + (b - a) * t) for a, b in zip(c, other))


def _rgba(c, a=255):
    return tuple(c) if len(c) == 4 else tuple(c) + (a,)


def photo_places(layout):
    """The photo wall's places from the level rows of the layout export:
    ((x, y) as window fractions from the bottom left, x scale, y scale,
    clockwise degrees), one per level. A photo is a whole window picture
    shrunk by its scale."""
    dw, dh = layout["design"]
    return [((row["photo"]["at"][0] / dw, row["photo"]["at"][1] / dh),
             row["photo"]["scale"][0], row["photo"]["scale"][1],
             row["photo"]["rotation"]) for row in layout["levels"]]


def photo_corners(w, h, place, grow=0.0):
    """Corners (picture pixels, y down) of a photo place on a w x h wall,
    grown by `grow` pixels on every side."""
    (fx, fy), sx, sy, degrees = place
    cx, cy = fx * w, (1 - fy) * h
    hw, hh = sx * w / 2 + grow, sy * h / 2 + grow
    a = math.radians(degrees)
    cos, sin = math.cos(a), math.sin(a)
    # Clockwise on screen is a positive angle with y pointing down.
    return [(cx + dx * cos - dy * sin, cy + dx * sin + dy * cos)
            for dx, dy in ((-hw, -hh), (hw, -hh), (hw, hh), (-hw, hh))]


def _place_corners(w, h, place, grow=0.0, bottom=None):
    """photo_corners with its own growth below the photo (a polaroid's
    wider lip); corners top left, top right, bottom right, bottom left."""
    (fx, fy), sx, sy, degrees = place
    cx, cy = fx * w, (1 - fy) * h
    hw, top = sx * w / 2 + grow, sy * h / 2 + grow
    low = sy * h / 2 + (grow if bottom is None else bottom)
    a = math.radians(degrees)
    cos, sin = math.cos(a), math.sin(a)
    return [(cx + dx * cos - dy * sin, cy + dx * sin + dy * cos)
            for dx, dy in ((-hw, -top), (hw, -top), (hw, low), (-hw, low))]


def _wall_order(layout):
    rows = layout["levels"]
    return sorted(range(len(rows)),
                  key=lambda i: (rows[i]["photo"]["z"], -rows[i]["number"]))


@drawing("photo-wall", layout=True)
def photo_wall(w, h, base, args, layout):
    """A papered wall drawn above the photos: each place has a white
    polaroid mount (a wider lip below), a soft shadow and a strip of tape,
    and is open where the photo lies, so no photo is covered."""
    from PIL import Image, ImageDraw, ImageFilter
    places = photo_places(layout)
    order = _wall_order(layout)
    s = 2
    W, H = w * s, h * s
    img = Image.new("RGBA", (W, H), _rgba(_mix(base, (255, 255, 255), 0.45)))
    dr = ImageDraw.Draw(img)
    stripe = _rgba(_mix(base, (255, 255, 255), 0.3))
    step = max(8, W // 16)
    for x in range(0, W, step):
        dr.rectangle([x, 0, x + step // 3, H], fill=stripe)
    lip = _num(args, "lip", 34) * s
    side = _num(args, "side", 12) * s
    shadow = Image.new("L", (W, H), 0)
    sd = ImageDraw.Draw(shadow)
    for i in order:
        pts = _place_corners(W, H, places[i], grow=side, bottom=lip)
        sd.polygon([(x + 4 * s, y + 8 * s) for x, y in pts], fill=120)
    shadow = shadow.filter(ImageFilter.GaussianBlur(8 * s))
    img.alpha_composite(Image.merge("RGBA", [Image.new("L", (W, H), 60)] * 3
                                    + [shadow]))
    dr = ImageDraw.Draw(img)
    tape = (255, 243, 190, 220)
    for i in order:
        pts = _place_corners(W, H, places[i], grow=side, bottom=lip)
        dr.polygon(pts, fill=(255, 255, 255, 255),
                   outline=(222, 214, 204, 255))
    for i in order:
        top = _place_corners(W, H, places[i], grow=side, bottom=lip)
        (x0, y0), (x1, y1) = top[0], top[1]
        mx, my = (x0 + x1) / 2, (y0 + y1) / 2
        dx, dy = (x1 - x0), (y1 - y0)
        length = math.hypot(dx, dy)
        ux, uy = dx / length, dy / length
        tw, th = 44 * s, 14 * s
        dr.polygon([(mx - ux * tw - uy * -th, my - uy * tw + ux * -th),
                    (mx + ux * tw - uy * -th, my + uy * tw + ux * -th),
                    (mx + ux * tw - uy * th * 0.2, my + uy * tw + ux * th * 0.2),
                    (mx - ux * tw - uy * th * 0.2, my - uy * tw + ux * th * 0.2)],
                   fill=tape)
    for place in places:
        # The opening is 2 pixels larger than the photo, so no edge of a
        # photo is ever covered.
        dr.polygon(photo_corners(W, H, place, grow=2 * s), fill=(0, 0, 0, 0))
    # A box filter keeps the openings exactly clear (no ringing into them).
    return img.reduce(s)


@drawing("level-map", layout=True)
def level_map(w, h, base, args, layout):
    """The level selection's backdrop (a `backdrop` with the same args) with
    a trail of stepping stones from each level's icon to the next, 1 to 10,
    so a child can follow the order; a small arrow on each stretch points
    the way."""
    img = DRAWINGS["backdrop"](w, h, base, args)
    dw, dh = layout["design"]
    pts = [(row["icon"][0] / dw, 1 - row["icon"][1] / dh)
           for row in layout["levels"]]
    c = Canvas(w, h, ss=2)
    stone, rim = (255, 250, 235), (196, 170, 130)
    icon_r = _num(args, "clear", 75) / w    # keep clear of the icons
    for k in range(len(pts) - 1):
        (x0, y0), (x1, y1) = pts[k], pts[k + 1]
        # A gentle bow between the icons (a quadratic curve).
        mx, my = (x0 + x1) / 2, (y0 + y1) / 2
        nx, ny = -(y1 - y0) * h / w, (x1 - x0) * w / h
        bow = 0.12 if k % 2 else -0.12
        cx, cy = mx + nx * bow, my + ny * bow
        curve = [((1 - t) ** 2 * x0 + 2 * (1 - t) * t * cx + t * t * x1,
                  (1 - t) ** 2 * y0 + 2 * (1 - t) * t * cy + t * t * y1)
                 for t in [i / 200 for i in range(201)]]
        # Stones every 34 px along the curve, outside the icons.
        spaced, walked = [], 0.0
        for (ax, ay), (bx, by) in zip(curve, curve[1:]):
            walked += math.hypot((bx - ax) * w, (by - ay) * h)
            if walked >= 34:
                walked = 0.0
                spaced.append((bx, by))
        spaced = [(x, y) for x, y in spaced
                  if min(math.hypot((x - px) * w, (y - py) * h)
                         for px, py in (pts[k], pts[k + 1])) > icon_r * w]
        for x, y in spaced:
            c.ellipse(x, y, 9 / w, 7 / h, stone, rim, 0.003)
        if len(spaced) >= 3:
            (ax, ay), (bx, by) = spaced[len(spaced) // 2 - 1], \
                spaced[len(spaced) // 2]
            ang = math.atan2((by - ay) * h, (bx - ax) * w)
            tip = (bx, by)
            back = [(bx - math.cos(ang + d) * 22 / w,
                     by - math.sin(ang + d) * 22 / h) for d in (0.5, -0.5)]
            c.poly([tip] + back, (255, 152, 0), (190, 100, 0), 0.003)
    img.alpha_composite(c.done())
    return img


@drawing("padlock")
def padlock(w, h, base, args):
    """A locked level: a grey veil over the whole icon and a large padlock
    in its middle."""
    c = Canvas(w, h)
    c.rrect(0.02, 0.02, 0.98, 0.98, 0.18, (120, 124, 140, 185))
    body = (255, 196, 61)
    dark = _darker(body, 0.4)
    c.arc(0.5, 0.42, 0.2, 0.16, 180, 360, (150, 150, 160), 0.085)
    c.arc(0.5, 0.42, 0.2, 0.16, 180, 360, (205, 205, 215), 0.05)
    c.rrect(0.22, 0.42, 0.78, 0.8, 0.06, body, dark, 0.02)
    c.ellipse(0.5, 0.57, 0.06, 0.045, dark)
    c.rrect(0.475, 0.58, 0.525, 0.7, 0.02, dark)
    return c.done()


@drawing("photo-places", layout=True)
def photo_places_picture(w, h, base, args, layout):
    """What the wall shows under its photos, seen through the overlay's
    openings where a level has no photo yet: a pale card with a dashed
    border and the level's number, waiting for its photo."""
    from PIL import Image, ImageDraw, ImageFont
    places = photo_places(layout)
    s = 2
    W, H = w * s, h * s
    paper = _mix(base, (255, 255, 255), 0.82)
    img = Image.new("RGBA", (W, H), _rgba(paper))
    dr = ImageDraw.Draw(img)
    ink = _mix(base, (90, 70, 60), 0.35)
    # Soft, so a wall with one photo shows that photo first.
    dash_ink = _mix(base, (255, 255, 255), 0.35)
    try:
        font = ImageFont.truetype(
            "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf",
            int(110 * s))
    except OSError:
        font = ImageFont.load_default()
    for i in _wall_order(layout):
        place = places[i]
        dr.polygon(photo_corners(W, H, place, grow=2 * s), fill=_rgba(paper))
        # A dashed border just inside the opening.
        pts = photo_corners(W, H, place, grow=-14 * s)
        for k in range(4):
            (x0, y0), (x1, y1) = pts[k], pts[(k + 1) % 4]
            length = math.hypot(x1 - x0, y1 - y0)
            dash, gap = 22 * s, 14 * s
            n = max(1, int((length + gap) / (dash + gap)))
            pitch = length / n
            for d in range(n):
                a = d * pitch + (pitch - dash) / 2
                b = a + dash
                dr.line([(x0 + (x1 - x0) * a / length, y0 + (y1 - y0) * a / length),
                         (x0 + (x1 - x0) * b / length, y0 + (y1 - y0) * b / length)],
                        fill=_rgba(dash_ink), width=int(4 * s))
        # The level's number, turned with the place.
        label = str(layout["levels"][i]["number"])
        box = dr.textbbox((0, 0), label, font=font)
        tw, th = box[2] - box[0], box[3] - box[1]
        tile = Image.new("RGBA", (tw + 40 * s, th + 40 * s), (0, 0, 0, 0))
        ImageDraw.Draw(tile).text((20 * s - box[0], 20 * s - box[1]), label,
                                  font=font, fill=_rgba(ink, 80))
        tile = tile.rotate(-place[3], resample=Image.BICUBIC, expand=True)
        (fx, fy) = place[0]
        img.alpha_composite(tile, (int(fx * W - tile.width / 2),
                                   int((1 - fy) * H - tile.height / 2)))
    return img.reduce(s)


# ---------------------------------------------------------------------------
# Characters
# ---------------------------------------------------------------------------
# A drawing's arguments come from the manifest's args="key=value ..." option
# as strings; numbers are fractions of the picture unless said otherwise.

class Canvas:
    """A supersampled RGBA canvas with helpers in picture fractions."""

    def __init__(self, w, h, ss=3):
        from PIL import Image, ImageDraw
        self.w, self.h, self.s = w, h, ss
        self.img = Image.new("RGBA", (w * ss, h * ss), (0, 0, 0, 0))
        self.dr = ImageDraw.Draw(self.img)

    def px(self, x, y):
        return (x * self.w * self.s, y * self.h * self.s)

    def box(self, cx, cy, rx, ry):
        """Box around (cx, cy) with half sizes rx (of the width) and ry (of
        the height)."""
        x0, y0 = self.px(cx - rx, cy - ry)
        x1, y1 = self.px(cx + rx, cy + ry)
        return [x0, y0, x1, y1]

    def width(self, frac_of_w):
        return max(1, round(frac_of_w * self.w * self.s))

    def _draw(self, shape, *inks):
        """Runs shape(draw) for inks that may be see-through: a see-through ink
        lies over what is already drawn (as paint does) instead of replacing
        it, so a shadow on a floor darkens the floor rather than cutting a
        hole in the picture."""
        if all(ink is None or len(ink) < 4 or ink[3] == 255 for ink in inks):
            shape(self.dr)
            return
        from PIL import Image, ImageDraw
        layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        shape(ImageDraw.Draw(layer))
        self.img.alpha_composite(layer)

    def ellipse(self, cx, cy, rx, ry, fill, outline=None, line=0.0):
        fill, outline = _rgba(fill), _rgba(outline) if outline else None
        self._draw(lambda d: d.ellipse(self.box(cx, cy, rx, ry), fill=fill, outline=outline,
                                       width=self.width(line) if outline else 0), fill, outline)

    def rrect(self, x0, y0, x1, y1, r, fill, outline=None, line=0.0):
        a, b = self.px(x0, y0)
        c, d = self.px(x1, y1)
        fill, outline = _rgba(fill), _rgba(outline) if outline else None
        self._draw(lambda dr: dr.rounded_rectangle([a, b, c, d], radius=r * self.w * self.s, fill=fill,
                                                   outline=outline, width=self.width(line) if outline else 0),
                   fill, outline)

    def poly(self, pts, fill, outline=None, line=0.0):
        fill, outline = _rgba(fill), _rgba(outline) if outline else None
        self._draw(lambda d: d.polygon([self.px(x, y) for x, y in pts], fill=fill, outline=outline,
                                       width=self.width(line) if outline else 0), fill, outline)

    def line(self, pts, color, width):
        color = _rgba(color)
        self._draw(lambda d: d.line([self.px(x, y) for x, y in pts], fill=color, width=self.width(width),
                                    joint="curve"), color)

    def arc(self, cx, cy, rx, ry, start, end, color, width):
        color = _rgba(color)
        self._draw(lambda d: d.arc(self.box(cx, cy, rx, ry), start, end, fill=color, width=self.width(width)),
                   color)

    def done(self):
        return self.img.reduce(self.s)


def _num(args, key, default):
    return float(args.get(key, default))


def _hex(args, key, default):
    v = int(args.get(key, default), 16)
    return ((v >> 16) & 255, (v >> 8) & 255, v & 255)


def _pairs(args, key, default):
    return [float(v) for v in args.get(key, default).split(",")]


SKIN = "FFD9BD"
OUTLINE = (120, 72, 56)


def _darker(c, t=0.35):
    return _mix(c, (60, 30, 20), t)


@drawing("person")
def person(w, h, base, args):
    """A standing or sitting child or woman: head at (hx, hy) with radius hr
    (of the width), a neck, a body in `base` colour down to the picture's
    bottom (legs and shoes for standing kinds), arms at the sides."""
    c = Canvas(w, h)
    skin = _hex(args, "skin", SKIN)
    hx, hy, hr = _num(args, "hx", 0.5), _num(args, "hy", 0.2), \
        _num(args, "hr", 0.25)
    kind = args.get("kind", "girl")
    ry = hr * w / h            # the head's radius as a fraction of height
    top = hy + ry * 0.95       # chin
    line = 0.012
    cloth = base
    legs_from = _num(args, "legs", 0.62)
    feet = _num(args, "feet", 0.97)
    if kind != "baby":
        # Legs and feet.
        for side in (-1, 1):
            lx = hx + side * hr * 0.32
            c.rrect(lx - hr * 0.16, legs_from, lx + hr * 0.16, feet,
                    hr * 0.1, skin, _darker(skin), line)
            c.ellipse(lx + side * hr * 0.05, feet, hr * 0.26, 0.025,
                      _darker(cloth, 0.5))
    # Arms behind the body (none where the clothes worn over it bring their
    # own, as the bride's gowns do).
    shoulder = top + ry * 0.45
    arm_len = _num(args, "arm", 0.3)
    for side in ((-1, 1) if args.get("arms") != "no" else ()):
        sx = hx + side * hr * 0.85
        ex = hx + side * hr * (1.25 if kind == "baby" else 1.05)
        c.line([(sx, shoulder), (ex, shoulder + arm_len)], _darker(skin),
               hr * 0.42)
        c.line([(sx, shoulder), (ex, shoulder + arm_len)], skin, hr * 0.32)
        c.ellipse(ex, shoulder + arm_len, hr * 0.2, hr * 0.2 * w / h, skin,
                  _darker(skin), line)
    # Neck and body.
    c.rrect(hx - hr * 0.25, hy, hx + hr * 0.25, top + ry * 0.4, hr * 0.1,
            skin, _darker(skin), line)
    body_bottom = 1.0 if kind == "baby" else legs_from + 0.02
    if kind == "baby":
        c.ellipse(hx, (top + 1.0) / 2 + 0.03, hr * 1.05, (1.0 - top) / 2,
                  cloth, _darker(cloth), line)
    else:
        waist = hr * 0.6
        hem = hr * (1.05 if kind in ("girl", "bride") else 0.8)
        c.poly([(hx - hr * 0.85, shoulder - ry * 0.1),
                (hx + hr * 0.85, shoulder - ry * 0.1),
                (hx + waist, (shoulder + body_bottom) / 2),
                (hx + hem, body_bottom), (hx - hem, body_bottom),
                (hx - waist, (shoulder + body_bottom) / 2)],
               cloth, _darker(cloth), line)
        c.ellipse(hx, shoulder - ry * 0.1, hr * 0.85, ry * 0.25, cloth)
        if "belly" in args:
            # A round baby bump under the dress, its middle at height `belly`.
            by = _num(args, "belly", 0.7)
            bry = _num(args, "belly_ry", 0.07)
            brx = hr * _num(args, "belly_rx", 0.8)
            c.ellipse(hx, by, brx, bry, cloth)
            # Its outline only at the sides, where it swells out of the dress.
            for a0, a1 in ((300, 60), (120, 240)):
                c.arc(hx, by, brx, bry, a0, a1, _darker(cloth), line)
            c.arc(hx - hr * 0.15, by - bry * 0.1, brx * 0.55, bry * 0.6, 200,
                  250, _light(cloth, 0.4), hr * 0.06)
    if args.get("nohead"):
        return c.done()
    # The head, ears and a little hair of its own.
    for side in (-1, 1):
        c.ellipse(hx + side * hr * 0.97, hy + ry * 0.05, hr * 0.16,
                  ry * 0.22, skin, _darker(skin), line)
    c.ellipse(hx, hy, hr, ry, skin, _darker(skin), line)
    hair = args.get("hair")
    if hair:
        hc = _hex(args, "hair", "7A4B2A")
        c.arc(hx, hy, hr * 0.98, ry * 0.98, 200, 340, hc, hr * 0.22)
    if kind == "baby":
        c.arc(hx + hr * 0.05, hy - ry * 0.92, hr * 0.12, ry * 0.12, 180, 90,
              _darker(skin, 0.5), hr * 0.05)
    if args.get("face"):
        _features(c, hx, hy + ry * 0.05, hr * 0.9, ry * 0.9, "normal",
                  _num(args, "fey", -0.2))
    if "water" in args:
        _in_water(c, _num(args, "water", 0.7))
    return c.done()


@drawing("bath-baby", layout=True)
def bath_baby(w, h, base, args, layout):
    """Level 1's baby in the tub, drawn to the level's places: the eyes at
    the closed eyes' place, the head as large as it takes to reach the head
    box the sponge and the shower are tested against, and a cap of curls
    over the top of the head that fills that box as far as the picture
    reaches, so foam lands on the hair."""
    from PIL import Image
    spa = layout["BabySpaScene"]
    bx, by = spa["baby"]
    left, top = bx - w / 2, by + h / 2            # world points
    ex, ey = spa["eyesClosedInBaby"]
    eye_x, eye_row = ex / w, 1 - ey / h         # picture fractions, y down
    (ax, ay), (aw, ah) = spa["headArea"]["at"], spa["headArea"]["size"]
    area_row0 = (top - (ay + ah / 2)) / h        # the box's top (may be < 0)
    area_row1 = (top - (ay - ah / 2)) / h        # and bottom
    area_x = (ax - left) / w
    # A baby's eyes sit a little below the middle of its head; the crown
    # reaches the middle of the head box.
    head_top = (area_row0 + area_row1) / 2
    radius_h = (eye_row - head_top) / 1.15        # of the height
    hy = eye_row - 0.15 * radius_h
    hr = radius_h * h / w                         # of the width
    body_args = dict(args, kind="baby", hx="%.4f" % eye_x, hy="%.4f" % hy,
                     hr="%.4f" % hr)
    img = person(w, h, base, body_args)
    c = Canvas(w, h)
    hair = _hex(args, "hair", "B5773F")
    dark, light = _darker(hair, 0.3), _mix(hair, (255, 255, 255), 0.3)
    ry = hr * w / h
    # The cap: the top of the head, then a row of curls along its crown
    # and a tuft reaching over the head box to the picture's top.
    c.ellipse(eye_x, hy - ry * 0.68, hr * 0.78, ry * 0.34, hair)
    curls = []
    for k in range(-4, 5):
        t = k / 5.5
        x = eye_x + t * hr * 0.95
        y = hy - ry * math.sqrt(max(0.0, 1 - t * t)) * 0.9
        curls.append((x, y, 0.05))
    for k in range(-2, 3):
        curls.append((area_x + k * aw / w * 0.3, max(0.03, area_row0 + 0.035
                                                       + 0.01 * abs(k)), 0.06))
    for x, y, r in curls:
        c.ellipse(x, y, r, r * w / h, hair, dark, 0.006)
    for x, y, r in curls[::2]:
        c.arc(x - r * 0.2, y - r * 0.2 * w / h, r * 0.5, r * 0.5 * w / h,
              200, 300, light, 0.01)
    # The open eyes, where the closing lids (a child of this picture) lie
    # over them; the face pictures above carry only the mouth and cheeks.
    ink = (70, 40, 35)
    spread = _num(args, "spread", 108) / w        # eye to eye, in pixels
    erx, ery = _num(args, "eye", 20) / w, _num(args, "eye", 20) * 1.05 / h
    for side in (-1, 1):
        x = eye_x + side * spread / 2
        c.ellipse(x, eye_row, erx, ery, (255, 255, 255), ink, 0.004)
        c.ellipse(x, eye_row + ery * 0.1, erx * 0.62, ery * 0.72, ink)
        c.ellipse(x + erx * 0.2, eye_row - ery * 0.3, erx * 0.22,
                  erx * 0.22 * w / h, (255, 255, 255))
    img.alpha_composite(c.done())
    return img


@drawing("hand-shower", layout=True)
def hand_shower(w, h, base, args, layout):
    """Level 1's shower as the finger holds it (by the level's anchor, near
    the picture's top right): a handle from the finger down to a round head
    whose face and nozzles point along the level's water jet, at the jet's
    place, so the water leaves the nozzles toward the spray area under the
    finger. Everything else is clear, and nothing hangs below the head: held
    over the hair, the shower stays above the baby's eyes."""
    shower = layout["BabySpaScene"]["shower"]
    dw, dh = layout["design"]
    ax, ay = shower["anchor"][0] * w, shower["anchor"][1] * h  # y up
    ex, ey = shower["spray"]
    turn = math.radians(shower["sprayRotation"])
    # The jet leaves straight down, turned clockwise by the rotation.
    dx, dy = -math.sin(turn), -math.cos(turn)
    c = Canvas(w, h, ss=2)

    def f(x, y):
        return (x / w, 1 - y / h)
    r = _num(args, "head", 46)
    hx, hy = ex - dx * r * 0.7, ey - dy * r * 0.7
    # The handle, from the head's back past the finger.
    ux, uy = ax - hx, ay - hy
    length = math.hypot(ux, uy)
    ux, uy = ux / length, uy / length
    end = (ax + ux * 40, ay + uy * 40)
    metal, dark = (176, 190, 197), (96, 110, 120)
    c.line([f(hx, hy), f(*end)], dark, 30 / w)
    c.line([f(hx, hy), f(*end)], metal, 22 / w)
    c.line([f(hx + ux * r, hy + uy * r), f(*end)], (129, 199, 240), 10 / w)
    # The head: a disc seen from the side a little, its face toward the jet.
    c.ellipse(*f(hx, hy), r / w, r / h, metal, dark, 3 / w)
    fx, fy = hx + dx * r * 0.35, hy + dy * r * 0.35
    c.ellipse(*f(fx, fy), r * 0.72 / w, r * 0.72 / h, (225, 236, 242), dark,
              2 / w)
    for k in range(7):
        a = 2 * math.pi * k / 7
        nx = fx + math.cos(a) * r * 0.42 + dx * 3
        ny = fy + math.sin(a) * r * 0.42 + dy * 3
        c.ellipse(*f(nx, ny), 4 / w, 4 / h, (66, 165, 245))
    c.ellipse(*f(fx + dx * 3, fy + dy * 3), 4 / w, 4 / h, (66, 165, 245))
    return c.done()


def _in_water(c, y):
    """Sitting in the bath: the body ends at the water line y, where a band
    of foam bubbles lies; the water behind shows below it."""
    from PIL import Image, ImageChops, ImageDraw
    clear = Image.new("L", c.img.size, 255)
    _, y0 = c.px(0, y + 0.02)
    ImageDraw.Draw(clear).rectangle([0, y0, c.img.width, c.img.height],
                                    fill=0)
    c.img.putalpha(ImageChops.multiply(c.img.getchannel("A"), clear))
    foam, rim = (255, 255, 255), (170, 205, 230)
    bubbles = [(0.08 + k * 0.084, y + (0.012 if k % 2 else -0.004),
                0.05 + 0.012 * (k % 3)) for k in range(11)]
    for x, yy, r in bubbles:
        c.ellipse(x, yy, r + 0.004, (r + 0.004) * c.w / c.h * 0.8, rim)
    for x, yy, r in bubbles:
        c.ellipse(x, yy, r, r * c.w / c.h * 0.8, foam)
    for x, yy, r in bubbles[1::3]:
        c.ellipse(x - r * 0.3, yy - r * 0.3 * c.w / c.h, r * 0.25,
                  r * 0.25 * c.w / c.h, (215, 238, 250))


def _features(c, cx, cy, rx, ry, mood, eye_dy):
    """Eyes, cheeks and a mouth inside the ellipse (cx, cy, rx, ry); the
    eyes sit eye_dy radii from its centre (negative: above)."""
    ink = (70, 40, 35)
    ey = cy + eye_dy * ry
    for side in (-1, 1):
        ex = cx + side * rx * 0.36
        c.ellipse(ex, ey, rx * 0.13, ry * 0.17, (255, 255, 255), ink, 0.004)
        c.ellipse(ex, ey + ry * 0.02, rx * 0.085, ry * 0.12, ink)
        c.ellipse(ex + rx * 0.03, ey - ry * 0.04, rx * 0.03, ry * 0.04,
                  (255, 255, 255))
        c.ellipse(cx + side * rx * 0.55, ey + ry * 0.42, rx * 0.14,
                  ry * 0.09, (255, 160, 160))
    my = ey + ry * 0.62
    if mood == "happy":
        c.dr.chord(c.box(cx, my - ry * 0.08, rx * 0.3, ry * 0.26), 0, 180,
                   fill=_rgba((200, 60, 80)), outline=_rgba(ink),
                   width=c.width(0.006))
    elif mood == "sad":
        c.arc(cx, my + ry * 0.16, rx * 0.22, ry * 0.16, 200, 340, ink,
              rx * 0.035)
        c.ellipse(cx + rx * 0.4, ey + ry * 0.28, rx * 0.05, ry * 0.09,
                  (120, 190, 255))
    else:
        c.arc(cx, my - ry * 0.1, rx * 0.22, ry * 0.16, 20, 160, ink,
              rx * 0.035)


@drawing("face", places={"ex": "x", "ey": "y", "spread": "w", "hx": "x",
                         "hy": "y", "hrx": "w", "hry": "h"})
def face(w, h, base, args):
    """The features of a face on a clear picture: the eyes at (ex, ey), the
    mouth below them; mood normal, happy or sad."""
    c = Canvas(w, h)
    ex, ey = _num(args, "ex", 0.5), _num(args, "ey", 0.35)
    spread = _num(args, "spread", 0.7)      # eye distance, of the width
    drop = _num(args, "mouth", 0.45)        # eyes to mouth, of the height
    mood = args.get("mood", "normal")
    ink = (70, 40, 35)
    if "hy" in args:
        # The whole head behind the features, for bodies whose picture
        # stops below the eyes.
        skin = _hex(args, "skin", SKIN)
        hx, hy = _num(args, "hx", 0.5), _num(args, "hy", 0.35)
        hrx, hry = _num(args, "hrx", 0.45), _num(args, "hry", 0.3)
        for side in (-1, 1):
            c.ellipse(hx + side * hrx * 0.97, hy + hry * 0.05, hrx * 0.16,
                      hry * 0.2, skin, _darker(skin), 0.01)
        c.ellipse(hx, hy, hrx, hry, skin, _darker(skin), 0.01)
    er = spread * 0.2
    for side in (-1, 1):
        x = ex + side * spread / 2
        # eyes=no: the eyes are on the body's picture, under its closing
        # lids (which this picture would cover).
        if args.get("eyes") != "no":
            c.ellipse(x, ey, er, er * w / h * 1.15, (255, 255, 255), ink,
                      0.01)
            c.ellipse(x, ey + er * 0.1, er * 0.62, er * 0.75 * w / h, ink)
            c.ellipse(x + er * 0.2, ey - er * 0.3 * w / h, er * 0.22,
                      er * 0.22 * w / h, (255, 255, 255))
        c.ellipse(x + side * er * 0.5, ey + drop * 0.55, er * 0.8,
                  er * 0.45 * w / h, (255, 150, 160))
    my = ey + drop
    mw = spread * 0.3
    mh = mw * w / h
    if mood == "happy":
        c.dr.chord(c.box(ex, my - mh * 0.4, mw, mh), 0, 180,
                   fill=_rgba((210, 70, 90)), outline=_rgba(ink),
                   width=c.width(0.012))
    elif mood == "sad":
        c.arc(ex, my + mh * 0.6, mw * 0.8, mh * 0.6, 200, 340, ink, 0.025)
        c.ellipse(ex + spread / 2 + er * 0.3, ey + er * 2.2 * w / h,
                  er * 0.35, er * 0.6 * w / h, (120, 190, 255))
    else:
        c.arc(ex, my - mh * 0.5, mw * 0.8, mh * 0.7, 20, 160, ink, 0.025)
    return c.done()


@drawing("eyelids")
def eyelids(w, h, base, args):
    """Closed eyes: two skin-coloured lids with a lash line, covering the
    open eyes of the face under them."""
    c = Canvas(w, h)
    skin = _hex(args, "skin", SKIN)
    spread = _num(args, "spread", 0.62)
    ink = (70, 40, 35)
    for side in (-1, 1):
        x = 0.5 + side * spread / 2
        c.ellipse(x, 0.5, 0.2, 0.46, skin)
        c.arc(x, 0.35, 0.15, 0.3, 20, 160, ink, 0.03)
    return c.done()


@drawing("hair", places={"hx": "x", "hy": "y", "hr": "w"})
def hair(w, h, base, args):
    """Hair around a head at (hx, hy) of radius hr (of the width): a crown
    with a fringe, and a style: bob, long, bun, pony or curls."""
    c = Canvas(w, h)
    hx, hy, hr = _num(args, "hx", 0.5), _num(args, "hy", 0.4), \
        _num(args, "hr", 0.3)
    ry = hr * w / h
    style = args.get("style", "bob")
    dark = _darker(base, 0.3)
    line = 0.012
    if style == "long":
        c.rrect(hx - hr * 1.2, hy - ry * 0.3, hx + hr * 1.2,
                min(0.98, hy + ry * 2.1), hr * 0.5, base, dark, line)
    elif style == "bob":
        c.rrect(hx - hr * 1.18, hy - ry * 0.4, hx + hr * 1.18,
                hy + ry * 1.0, hr * 0.45, base, dark, line)
    elif style == "pony":
        c.ellipse(hx + hr * 1.15, hy + ry * 0.3, hr * 0.35, ry * 0.9, base,
                  dark, line)
    elif style == "bun":
        if args.get("bun") == "sides":
            # Two buns high on the sides of the head.
            for side in (-1, 1):
                c.ellipse(hx + side * hr * 0.8, hy - ry * 0.78, hr * 0.4,
                          ry * 0.4, base, dark, line)
                c.arc(hx + side * hr * 0.8, hy - ry * 0.78, hr * 0.26,
                      ry * 0.26, 200, 330, _darker(base, 0.45), 0.008)
        else:
            # A bun on top, lowered where the picture's top would cut it.
            r = ry * 0.4
            by = max(hy - ry * 1.15, 0.015 + r)
            c.ellipse(hx, by, hr * 0.5, r, base, dark, line)
            c.arc(hx, by, hr * 0.32, r * 0.65, 200, 330, _darker(base, 0.45),
                  0.008)
    elif style == "curls":
        for k in range(9):
            a = math.radians(160 + k * 27.5)
            c.ellipse(hx + math.cos(a) * hr * 1.05,
                      hy - math.sin(a) * ry * 1.0 * -1,
                      hr * 0.3, ry * 0.3, base, dark, line)
    # The crown over the top of the head, the face left open below it.
    c.dr.pieslice(c.box(hx, hy, hr * 1.1, ry * 1.12), 180, 360,
                  fill=_rgba(base), outline=_rgba(dark),
                  width=c.width(line))
    # The face window: cleared, so the face below shows; for hair that falls
    # to the shoulders the window reaches down to the picture's bottom.
    from PIL import Image, ImageChops, ImageDraw
    face_top = hy - ry * _num(args, "fringe", 0.35)
    clear = Image.new("L", c.img.size, 0)
    cd = ImageDraw.Draw(clear)
    cy = hy + ry * 0.3
    cd.ellipse(c.box(hx, cy, hr * 0.92, cy - face_top), fill=255)
    if style in ("long", "bob"):
        x0, y0 = c.px(hx - hr * 0.8, cy)
        x1, _ = c.px(hx + hr * 0.8, cy)
        cd.rectangle([x0, y0, x1, c.img.height], fill=255)
    c.img.putalpha(ImageChops.subtract(c.img.getchannel("A"), clear))
    # A parting line in the fringe.
    c.arc(hx - hr * 0.2, face_top + ry * 0.05, hr * 0.5, ry * 0.35, 300, 350,
          dark, 0.012)
    return c.done()




# ---------------------------------------------------------------------------
# Clothes and things worn
# ---------------------------------------------------------------------------

def _pattern(c, args, x0, y0, x1, y1, base):
    """Dots or stripes over a garment's box, by args["pattern"]."""
    kind = args.get("pattern")
    light = _mix(base, (255, 255, 255), 0.55)
    if kind == "dots":
        for i in range(6):
            for j in range(8):
                c.ellipse(x0 + (i + 0.5 + (j % 2) * 0.5) * (x1 - x0) / 6,
                          y0 + (j + 0.5) * (y1 - y0) / 8, 0.02, 0.012,
                          light)
    elif kind == "stripes":
        for j in range(1, 8, 2):
            y = y0 + j * (y1 - y0) / 8
            c.line([(x0, y), (x1, y)], light, 0.03)


def _hand(c, x, y, r, skin):
    """A small round hand at (x, y), r a fraction of the width."""
    c.ellipse(x, y, r, r * c.w / c.h, skin, _darker(skin), 0.008)


def _scallops(c, x0, x1, y, n, color, depth):
    """A row of n round scallops hanging below the line y from x0 to x1."""
    step = (x1 - x0) / n
    for k in range(n):
        c.ellipse(x0 + (k + 0.5) * step, y, step * 0.55, depth, color,
                  _darker(color, 0.2), 0.006)


@drawing("garment", places={"cx": "x", "hands": "xy"})
def garment(w, h, base, args):
    """A dress, romper, shirt-and-skirt or gown filling the picture: a
    bodice from the neck (top), sleeves, and a skirt flaring to the hem.
    Gowns may add `sleeves=long` (down to hands meeting at `hands=X,Y`,
    in `skin` colour; `sleeves=none` bare arms to them), `tiers=N` ruffles,
    a `sash=RRGGBB` bow at the waist, a `lace=RRGGBB` scalloped hem, a
    `train` spreading behind the hem and a `bodice=RRGGBB` of its own."""
    from PIL import Image, ImageChops, ImageDraw
    c = Canvas(w, h)
    style = args.get("style", "dress")
    dark = _darker(base, 0.3)
    line = 0.012
    waist = _num(args, "waist", 0.42)
    sw = _num(args, "shoulders", 0.34)   # half width at the shoulders
    hem = _num(args, "hem", 0.48)        # half width at the hem
    top = _num(args, "top", 0.02)
    bottom = _num(args, "bottom", 0.98)
    cx = _num(args, "cx", 0.5)
    skirt_color = _hex(args, "skirt", "%02X%02X%02X" % base)
    bodice = _hex(args, "bodice", "%02X%02X%02X" % base)
    sleeves = args.get("sleeves", "short")
    hands = _pairs(args, "hands", "") if args.get("hands") else None
    skin = _hex(args, "skin", SKIN)
    if "train" in args:
        t = _num(args, "train", 0.1)
        c.poly([(cx - hem * 0.6, bottom - 0.12), (cx + hem * 0.6, bottom - 0.12),
                (cx + hem + t, bottom), (cx - hem - t, bottom)],
               _light(skirt_color, 0.2), _darker(skirt_color, 0.2), line)
    # Short sleeves (long ones come after the bodice, over it).
    if sleeves == "short":
        for side in (-1, 1):
            c.poly([(cx + side * sw * 0.8, top + 0.02),
                    (cx + side * (sw + 0.13), top + 0.14),
                    (cx + side * (sw + 0.05), top + 0.22),
                    (cx + side * sw * 0.7, top + 0.16)], base, dark, line)
    c.poly([(cx - sw, top), (cx + sw, top),
            (cx + sw * 0.75, waist), (cx - sw * 0.75, waist)],
           bodice, _darker(bodice, 0.3), line)
    if style == "romper":
        for side in (-1, 1):
            c.poly([(cx, waist), (cx + side * sw * 0.75, waist),
                    (cx + side * hem, bottom),
                    (cx + side * 0.04, bottom)], skirt_color, dark, line)
    else:
        c.poly([(cx - sw * 0.75, waist), (cx + sw * 0.75, waist),
                (cx + hem, bottom), (cx - hem, bottom)],
               skirt_color, dark, line)
    # The pattern only on the skirt: drawn over a copy, kept inside the
    # skirt's outline.
    plain = c.img.copy()
    _pattern(c, args, cx - hem * 0.8, waist + 0.03, cx + hem * 0.8,
             bottom - 0.03, skirt_color)
    inside = Image.new("L", c.img.size, 0)
    ImageDraw.Draw(inside).polygon(
        [c.px(cx - sw * 0.72, waist + 0.01), c.px(cx + sw * 0.72, waist + 0.01),
         c.px(cx + hem - 0.02, bottom - 0.01), c.px(cx - hem + 0.02, bottom - 0.01)],
        fill=255)
    c.img = Image.composite(c.img, plain, inside)
    c.dr = ImageDraw.Draw(c.img)
    tiers = int(_num(args, "tiers", 0))
    for k in range(tiers):
        # Ruffles: scalloped bands across the skirt, wider further down.
        f = (k + 1) / (tiers + 1)
        y = waist + (bottom - waist) * f
        half = sw * 0.75 + (hem - sw * 0.75) * f
        _scallops(c, cx - half, cx + half, y, 6 + 2 * k,
                  _light(skirt_color, 0.25), 0.018)
    if style == "gown" and not tiers:
        for k in range(4):
            y = waist + (bottom - waist) * (0.3 + 0.18 * k)
            c.arc(cx, y, hem * (0.5 + 0.12 * k), 0.04, 20, 160,
                  _mix(skirt_color, (255, 255, 255), 0.6), 0.01)
    if "lace" in args:
        _scallops(c, cx - hem, cx + hem, bottom, 12, _hex(args, "lace", "FFFFFF"),
                  0.012)
    c.line([(cx - sw * 0.75, waist), (cx + sw * 0.75, waist)],
           _darker(base, 0.45), 0.025)
    if "sash" in args:
        sash = _hex(args, "sash", "F48FB1")
        c.rrect(cx - sw * 0.78, waist - 0.012, cx + sw * 0.78, waist + 0.012,
                0.005, sash, _darker(sash, 0.3), 0.006)
        bx = cx + sw * 0.45
        for side in (-1, 1):
            c.poly([(bx, waist), (bx + side * 0.07, waist - 0.03),
                    (bx + side * 0.07, waist + 0.03)], sash, _darker(sash, 0.3),
                   0.006)
            c.poly([(bx, waist), (bx + side * 0.04, waist + 0.09),
                    (bx + side * 0.01, waist + 0.1)], sash, _darker(sash, 0.3),
                   0.006)
        c.ellipse(bx, waist, 0.018, 0.012, _darker(sash, 0.1),
                  _darker(sash, 0.3), 0.006)
    if hands and sleeves in ("long", "none", "puff"):
        # Arms from the shoulders down the sides and in to the hands, which
        # meet in front (whatever the hands hold is drawn over them).
        hx, hy = hands
        for side in (-1, 1):
            shoulder = (cx + side * sw * 0.92, top + 0.03)
            elbow = (cx + side * (sw + 0.03), (top + waist) / 2 + 0.04)
            wrist = (hx + side * 0.05, hy)
            if sleeves == "long":
                cloth = _light(base, 0.1)
                c.line([shoulder, elbow, wrist], _darker(cloth, 0.3), 0.085)
                c.line([shoulder, elbow, wrist], cloth, 0.065)
                c.ellipse(wrist[0], wrist[1], 0.035, 0.02, _light(base, 0.4),
                          dark, 0.005)
            else:
                c.line([shoulder, elbow, wrist], _darker(skin), 0.06)
                c.line([shoulder, elbow, wrist], skin, 0.045)
                if sleeves == "puff":
                    c.ellipse(shoulder[0], shoulder[1] + 0.025, 0.06, 0.035,
                              _light(base, 0.2), dark, 0.008)
            _hand(c, hx + side * 0.025, hy + 0.004, 0.03, skin)
    # The neckline: cut out.
    hole = Image.new("L", c.img.size, 0)
    ImageDraw.Draw(hole).ellipse(c.box(cx, top, sw * 0.45, 0.06), fill=255)
    c.img.putalpha(ImageChops.subtract(c.img.getchannel("A"), hole))
    return c.done()


@drawing("gown", layout=True)
def gown(w, h, base, args, layout):
    """A bride's gown (a garment of style gown) drawn to level 9's places:
    the bride stands where she holds the bouquet, so the gown is centred on
    the bouquet's x in its picture (placed at the dress place) and its arms
    bring the hands together at the bouquet."""
    places = layout["WeddingScene"]
    (dx, dy), (bx, by) = places["dress"], places["bouquet"]
    left, top = dx - w / 2, dy + h / 2            # world points
    worn = dict(args, style="gown")
    worn["cx"] = "%.4f" % ((bx - left) / w)
    worn["hands"] = "%.4f,%.4f" % ((bx - left) / w, (top - by) / h)
    return garment(w, h, base, worn)


@drawing("coat", places={"cx": "x", "hands": "xy", "shoulder": "y"})
def coat(w, h, base, args):
    """An open jacket about the middle `cx`: two front panels with lapels,
    pockets and buttons, open down the middle so the clothes under it show,
    and sleeves from the shoulders (at height `shoulder`) down to hands in
    `skin` colour centred at `hands=X,Y` (the hand on the right side; the
    left mirrors it about cx). `half` is the half width of the panels (a
    fraction of the width)."""
    c = Canvas(w, h)
    dark = _darker(base, 0.3)
    line = 0.01
    skin = _hex(args, "skin", SKIN)
    half = _num(args, "half", 0.25)
    shoulder_y = _num(args, "shoulder", 0.1)
    mid = _num(args, "cx", 0.5)
    hx, hy = _pairs(args, "hands", "0.72,0.845")
    wy = hy - 0.045           # the cuff ends just above the hand
    # Sleeves behind the panels, then the hands at their ends.
    for side in (-1, 1):
        sx = mid + side * (half - 0.03)
        ex = mid + side * (hx - mid)
        pts = [(sx, shoulder_y + 0.02), (ex + side * 0.03, (shoulder_y + wy) / 2),
               (ex, wy)]
        c.line(pts, dark, 0.125)
        c.line(pts, base, 0.1)
        c.rrect(ex - 0.07, wy - 0.02, ex + 0.07, wy + 0.02, 0.02,
                _darker(base, 0.15), dark, line)
        c.ellipse(ex, hy, 0.05, 0.05 * w / h, skin, _darker(skin),
                  0.008)
    for side in (-1, 1):
        c.poly([(mid + side * 0.08, shoulder_y - 0.06),
                (mid + side * (half - 0.02), shoulder_y - 0.05),
                (mid + side * half, shoulder_y + 0.08),
                (mid + side * (half + 0.01), 0.97),
                (mid + side * 0.09, 0.97), (mid + side * 0.09, 0.42)],
               base, dark, line)
        c.poly([(mid + side * 0.08, shoulder_y - 0.06),
                (mid + side * 0.16, shoulder_y - 0.055),
                (mid + side * 0.15, 0.3), (mid + side * 0.09, 0.42)],
               _darker(base, 0.15), dark, line)
        c.rrect(mid + side * 0.17 - 0.055, 0.72, mid + side * 0.17 + 0.055,
                0.79, 0.02, _darker(base, 0.12), dark, line)
    for k in range(3):
        c.ellipse(mid + 0.125, 0.5 + k * 0.12, 0.018, 0.014,
                  _darker(base, 0.5))
    return c.done()


@drawing("beads", places={"y": "y"})
def beads(w, h, base, args):
    """A necklace: a string of beads hanging in an arc, with a pendant;
    its lowest point at y (a fraction of the picture)."""
    c = Canvas(w, h)
    y = _num(args, "y", 0.8)
    span = _num(args, "span", 0.8)
    sag = _num(args, "sag", 0.1)
    n = 13
    shine = _mix(base, (255, 255, 255), 0.6)
    for k in range(n):
        t = k / (n - 1)
        x = 0.5 + (t - 0.5) * span
        yy = y - sag * (1 - (2 * t - 1) ** 2) * -1 - sag
        c.ellipse(x, yy + sag, 0.035, 0.035 * w / h, base,
                  _darker(base, 0.35), 0.006)
        c.ellipse(x - 0.01, yy + sag - 0.01 * w / h, 0.01, 0.01 * w / h,
                  shine)
    c.ellipse(0.5, y + sag + 0.06 * w / h, 0.06, 0.07 * w / h,
              _darker(base, 0.1), _darker(base, 0.4), 0.008)
    return c.done()


@drawing("bib")
def bib(w, h, base, args):
    """A baby's bib: a rounded apron with a neck cut and a trim."""
    from PIL import Image, ImageChops, ImageDraw
    c = Canvas(w, h)
    dark = _darker(base, 0.3)
    c.ellipse(0.5, 0.55, 0.4, 0.43, base, dark, 0.012)
    c.arc(0.5, 0.55, 0.34, 0.36, 20, 160, _mix(base, (255, 255, 255), 0.6),
          0.025)
    # A small heart on the front.
    heart = [(0.5 + 0.1 * 16 * math.sin(t) ** 3 / 16,
              0.62 - 0.1 * (13 * math.cos(t) - 5 * math.cos(2 * t)
                            - 2 * math.cos(3 * t) - math.cos(4 * t)) / 16)
             for t in (k * math.pi / 30 for k in range(60))]
    c.poly(heart, _mix(base, (255, 255, 255), 0.7))
    hole = Image.new("L", c.img.size, 0)
    ImageDraw.Draw(hole).ellipse(c.box(0.5, 0.08, 0.2, 0.16), fill=255)
    c.img.putalpha(ImageChops.subtract(c.img.getchannel("A"), hole))
    return c.done()


@drawing("party-hat")
def party_hat(w, h, base, args):
    """A striped party cone with a pompom, its brim at the bottom."""
    c = Canvas(w, h)
    dark = _darker(base, 0.3)
    top = _num(args, "top", 0.12)
    c.poly([(0.5, top), (0.82, 0.95), (0.18, 0.95)], base, dark, 0.012)
    light = _mix(base, (255, 255, 255), 0.6)
    for k in range(1, 4):
        t = k / 4
        y = top + (0.95 - top) * t
        half = 0.32 * t
        c.line([(0.5 - half, y), (0.5 + half, y - 0.05)], light, 0.04)
    c.ellipse(0.5, 0.95, 0.34, 0.04, _darker(base, 0.15), dark, 0.008)
    c.ellipse(0.5, top, 0.09, 0.09 * w / h, (255, 255, 255), dark, 0.008)
    return c.done()


@drawing("tiara")
def tiara(w, h, base, args):
    """A bride's tiara seen from the front: a curved band along the bottom
    of the picture (where it sits in the hair) with five peaks, the middle
    one tallest, each with a gem in `base` colour."""
    c = Canvas(w, h)
    metal, dark = (236, 239, 244), (150, 160, 175)
    peaks = [(-0.32, 0.55), (-0.17, 0.38), (0.0, 0.1), (0.17, 0.38),
             (0.32, 0.55)]
    band_y = 0.8
    pts = [(0.12, band_y + 0.06)]
    for k, (dx, top) in enumerate(peaks):
        x = 0.5 + dx
        pts += [(x - 0.06, band_y - 0.06), (x, top), (x + 0.06, band_y - 0.06)]
    pts += [(0.88, band_y + 0.06), (0.88, band_y + 0.14),
            (0.12, band_y + 0.14)]
    c.poly(pts, metal, dark, 0.012)
    c.line([(0.14, band_y + 0.1), (0.86, band_y + 0.1)], _light(dark, 0.4),
           0.012)
    for dx, top in peaks:
        r = 0.045 if dx else 0.06
        gy = top + r * w / h + 0.04
        c.ellipse(0.5 + dx, gy, r, r * w / h, base, _darker(base, 0.3), 0.008)
        c.ellipse(0.5 + dx - r * 0.3, gy - r * 0.3 * w / h, r * 0.3,
                  r * 0.3 * w / h, (255, 255, 255))
    for k in range(6):
        c.ellipse(0.2 + k * 0.12, band_y + 0.1, 0.018, 0.018 * w / h,
                  _light(base, 0.3))
    return c.done()


@drawing("scarf", places={"y": "y"})
def scarf(w, h, base, args):
    """A striped muffler: a band round the neck and one hanging end."""
    c = Canvas(w, h)
    dark = _darker(base, 0.3)
    y = _num(args, "y", 0.4)
    light = _mix(base, (255, 255, 255), 0.6)
    c.rrect(0.18, 0.68 * y + 0.55 * y - 0.6 * y, 0.72, y + 0.2, 0.08, base,
            dark, 0.01)
    c.rrect(0.5, y + 0.05, 0.66, 0.95, 0.03, base, dark, 0.01)
    for k in range(3):
        yy = y + 0.3 + k * 0.18
        c.line([(0.51, yy), (0.65, yy)], light, 0.04)
    for k in range(4):
        x = 0.26 + k * 0.12
        c.line([(x, y - 0.05), (x, y + 0.17)], light, 0.03)
    return c.done()


def _mitten(c, x, y, angle, size, color, kind):
    """A mitten (or a five-finger glove) on the end of a twig at (x, y)
    (fractions), pointing `angle` degrees (0: right, positive: up), `size`
    pixels long, with a cuff round the twig."""
    dark = _darker(color, 0.35)
    light = _light(color, 0.45)
    a = math.radians(angle)
    ux, uy = math.cos(a), -math.sin(a)        # along the hand, y down
    vx, vy = -uy, ux                           # across it

    def at(u, v):
        # u along the hand, v across it (pixels) -> picture fractions.
        return (x + (ux * u + vx * v) / c.w, y + (uy * u + vy * v) / c.h)

    def blob(u, v, ru, rv, fill, outline=None, steps=28):
        pts = [at(u + ru * math.cos(t), v + rv * math.sin(t))
               for t in (k * 2 * math.pi / steps for k in range(steps))]
        c.poly(pts, fill, outline, _lw(c, 3) if outline else 0.0)

    line = _lw(c, 3)
    # The thumb on the upper side of the hand.
    thumb_side = -1 if ux >= 0 else 1
    blob(size * 0.45, thumb_side * size * 0.3, size * 0.22, size * 0.12,
         color, dark)
    if kind == "glove":
        # Four short round fingers beyond the palm.
        for k in range(4):
            v = (k - 1.5) * size * 0.13
            blob(size * 0.78, v, size * 0.2, size * 0.07, color, dark)
    blob(size * 0.48, 0.0, size * (0.36 if kind == "glove" else 0.45),
         size * 0.28, color, dark)
    if kind == "stripes":
        for u in (0.35, 0.55):
            pts = [at(size * u, -size * 0.24), at(size * u, size * 0.24)]
            c.line(pts, light, _lw(c, 5))
    if kind == "heart":
        r = size * 0.1
        cx, cy = at(size * 0.5, 0.0)
        heart = [(cx + r / c.w * 16 * math.sin(t) ** 3 / 16,
                  cy - r / c.h * (13 * math.cos(t) - 5 * math.cos(2 * t)
                                  - 2 * math.cos(3 * t) - math.cos(4 * t)) / 16)
                 for t in (k * math.pi / 30 for k in range(60))]
        c.poly(heart, light)
    # The cuff: a knitted band across the wrist.
    cuff = [at(size * 0.02, -size * 0.3), at(size * 0.18, -size * 0.3),
            at(size * 0.18, size * 0.3), at(size * 0.02, size * 0.3)]
    c.poly(cuff, light, dark, line)
    for k in range(1, 4):
        u = size * (0.02 + 0.16 * k / 4)
        c.line([at(u, -size * 0.26), at(u, size * 0.26)], _mix(light, dark, 0.4),
               _lw(c, 1.5))
    if kind == "pompom":
        blob(size * 0.1, thumb_side * -size * 0.34, size * 0.1, size * 0.1,
             (255, 255, 255), (200, 200, 210))


@drawing("twig-arms", places={"cx": "x", "y": "y"})
def twig_arms(w, h, base, args):
    """Two twig arms from the sides of a body, rising a little to a hand
    each; drawn about the middle cx at height y of the picture. The hands wear mittens or
    gloves in `base` colour (`hands=` mitten, glove, stripes, heart or
    pompom); the twig is `twig=RRGGBB`."""
    c = Canvas(w, h)
    y = _num(args, "y", 0.8)
    rise = _num(args, "rise", 0.18)
    inner = _num(args, "inner", 0.18)
    twig = _hex(args, "twig", "7A4A1E")
    kind = args.get("hands", "mitten")
    width = 0.012 * 760 / w * 1.3
    size = _num(args, "hand", 0.3) * h
    mid = _num(args, "cx", 0.5)
    for side in (-1, 1):
        x0 = mid + side * inner
        x1 = mid + side * 0.37
        c.line([(x0, y), (x1, y - rise)], twig, width)
        # A little side twig half-way along.
        c.line([(x0 + side * 0.12, y - rise * 0.27),
                (x0 + side * 0.16, y - rise * 0.27 - 0.16)], twig,
               width * 0.7)
        # The hand waves a little upward from the twig's line.
        angle = math.degrees(math.atan2(rise * h, (x1 - x0) * w * side)) + 40
        if side < 0:
            angle = 180 - angle
        _mitten(c, x1, y - rise, angle, size, base, kind)
    return c.done()


@drawing("snowman", places={"hx": "x", "hy": "y", "hr": "w"})
def snowman(w, h, base, args):
    """Three snowballs and buttons; the head's centre at (hx, hy)."""
    c = Canvas(w, h)
    white = (250, 252, 255)
    rim = (170, 195, 225)
    hx, hy, hr = _num(args, "hx", 0.47), _num(args, "hy", 0.31),         _num(args, "hr", 0.26)
    c.ellipse(0.5, 0.79, 0.46, 0.2, white, rim, 0.01)
    c.ellipse(0.49, 0.53, 0.35, 0.165, white, rim, 0.01)
    for k in range(3):
        c.ellipse(0.49, 0.45 + k * 0.07, 0.03, 0.015, (60, 60, 70))
    c.ellipse(hx, hy, hr, hr * w / h, white, rim, 0.01)
    return c.done()


@drawing("snow-face")
def snow_face(w, h, base, args):
    """Coal eyes, a carrot nose and a coal mouth, happy or sad."""
    c = Canvas(w, h)
    coal = (45, 45, 55)
    for side in (-1, 1):
        c.ellipse(0.5 + side * 0.2, 0.25, 0.06, 0.085, coal)
        c.ellipse(0.5 + side * 0.2 + 0.02, 0.22, 0.018, 0.025,
                  (255, 255, 255))
    c.poly([(0.5, 0.4), (0.5, 0.54), (0.78, 0.5)], (255, 140, 40),
           (200, 90, 20), 0.01)
    sad = args.get("mood") == "sad"
    for k in range(5):
        t = (k - 2) / 2
        y = 0.76 + (0.06 * t * t if sad else -0.09 * t * t) +             (-0.05 if sad else 0.05)
        c.ellipse(0.5 + t * 0.2, y, 0.035, 0.05, coal)
    return c.done()


@drawing("veil", places={"hx": "x", "hy": "y"})
def veil(w, h, base, args):
    """A see-through veil falling from a head at (hx, hy) behind the
    shoulders, with a scalloped hem."""
    c = Canvas(w, h)
    hx, hy = _num(args, "hx", 0.5), _num(args, "hy", 0.25)
    tint = _rgba(_mix(base, (255, 255, 255), 0.3), 170)
    c.poly([(hx - 0.14, hy), (hx + 0.14, hy), (hx + 0.46, 0.92),
            (hx - 0.46, 0.92)], tint)
    c.ellipse(hx, hy, 0.16, 0.12, tint)
    for k in range(7):
        x = hx - 0.4 + k * 0.8 / 6
        c.ellipse(x, 0.92, 0.07, 0.05, tint)
    return c.done()


@drawing("cloud")
def cloud(w, h, base, args):
    """A thought cloud of overlapping puffs with two small ones trailing
    to the lower left."""
    c = Canvas(w, h)
    rim = _darker(base, 0.25)
    k = _num(args, "scale", 1.0)     # the cloud's size in its picture
    puffs = [(0.5 + (x - 0.5) * k, 0.45 + (y - 0.45) * k, rx * k, ry * k)
             for x, y, rx, ry in
             [(0.5, 0.45, 0.36, 0.33), (0.28, 0.5, 0.2, 0.22),
              (0.72, 0.5, 0.2, 0.22), (0.38, 0.3, 0.2, 0.2),
              (0.62, 0.3, 0.2, 0.2), (0.5, 0.62, 0.3, 0.2)]]
    for x, y, rx, ry in puffs:
        c.ellipse(x, y, rx + 0.012, ry + 0.015, rim)
    for x, y, rx, ry in puffs:
        c.ellipse(x, y, rx, ry, base)
    for x, y, rx, ry in ((0.16, 0.84, 0.06, 0.07), (0.07, 0.94, 0.035, 0.04)):
        c.ellipse(0.5 + (x - 0.5) * k, 0.45 + (y - 0.45) * k, rx * k, ry * k,
                  base, rim, 0.01)
    return c.done()


@drawing("straps")
def straps(w, h, base, args):
    """A backpack's two shoulder straps as worn, seen from the front, with
    buckles."""
    c = Canvas(w, h)
    dark = _darker(base, 0.3)
    for side in (-1, 1):
        x = 0.5 + side * 0.3
        c.rrect(x - 0.07, 0.02, x + 0.07, 0.98, 0.05, base, dark, 0.012)
        c.rrect(x - 0.09, 0.55, x + 0.09, 0.62, 0.02, (230, 200, 90), dark,
                0.008)
    return c.done()


@drawing("spray-bottle")
def spray_bottle(w, h, base, args):
    """A trigger spray bottle, its nozzle at the top right where the mist
    comes out."""
    c = Canvas(w, h)
    dark = _darker(base, 0.35)
    line = 0.02
    c.rrect(0.14, 0.38, 0.78, 0.98, 0.14, base, dark, line)
    c.rrect(0.22, 0.5, 0.7, 0.8, 0.06, _mix(base, (255, 255, 255), 0.6))
    c.rrect(0.3, 0.26, 0.62, 0.4, 0.04, (240, 240, 245), dark, line)
    c.poly([(0.22, 0.06), (0.86, 0.06), (0.98, 0.13), (0.86, 0.2),
            (0.62, 0.2), (0.62, 0.28), (0.3, 0.28), (0.22, 0.2)],
           (250, 250, 255), dark, line)
    c.poly([(0.5, 0.2), (0.6, 0.2), (0.52, 0.36), (0.44, 0.34)],
           _darker(base, 0.1), dark, line)
    return c.done()


# ---------------------------------------------------------------------------
# Kitchen things, furniture and the medicine cabinet
# ---------------------------------------------------------------------------
# These pictures are placed by the levels at fixed points: where a fruit
# rests, where juice runs, where a spoon dips in. Those places are given as
# arguments (fractions of the picture) with defaults that fit the manifest's
# sizes, so the drawing and the level agree.

def _lw(c, px):
    """A line width of px pixels of the final picture, as a fraction of its
    width (what Canvas expects)."""
    return px / c.w


def _light(c, t=0.5):
    return _mix(c, (255, 255, 255), t)


GLASS_TINT = (235, 248, 255, 70)
GLASS_RIM = (140, 185, 210, 255)


def tumbler_inside(x0, y0, x1, y1):
    """The inside of a tumbler glass filling the box x0..x1, y0..y1: full
    width at the top, a little narrower at the bottom. The juice frames and
    the glass picture share it, so the juice stays inside the glass."""
    taper = (x1 - x0) * 0.08
    return [(x0, y0), (x1, y0), (x1 - taper, y1), (x0 + taper, y1)]


@drawing("glass")
def glass(w, h, base, args):
    """A clear tumbler: see-through walls with a rim, a thick base and
    shine. `inside=X0,Y0,X1,Y1` (fractions) is the part the juice fills."""
    c = Canvas(w, h)
    x0, y0, x1, y1 = _pairs(args, "inside", "0.15,0.11,0.93,0.99")
    # The juice frames may end below the glass's floor; the floor is at
    # `floor` of the picture.
    floor = _num(args, "floor", 0.88)
    inner = tumbler_inside(x0, y0, x1, y1)
    # The inside's walls at the floor.
    f = (floor - y0) / (y1 - y0)
    lx = inner[0][0] + (inner[3][0] - inner[0][0]) * f
    rx = inner[1][0] + (inner[2][0] - inner[1][0]) * f
    wall = 0.045
    top = max(0.02, y0 - 0.06)
    outer = [(x0 - wall, top), (x1 + wall, top),
             (rx + wall * 1.4, 0.985), (lx - wall * 1.4, 0.985)]
    c.poly(outer, GLASS_TINT, GLASS_RIM, _lw(c, 3))
    # The thick clear base.
    c.poly([(lx, floor), (rx, floor), (rx + wall * 0.8, 0.97),
            (lx - wall * 0.8, 0.97)], (225, 242, 252, 150))
    # The rim seen from a little above.
    c.ellipse((x0 + x1) / 2, top + 0.012, (x1 - x0) / 2 + wall, 0.02,
              (255, 255, 255, 60), GLASS_RIM, _lw(c, 2.5))
    # Shine: two white streaks on the left.
    c.line([(x0 + 0.04, top + 0.1), (lx + 0.03, floor - 0.12)],
           (255, 255, 255, 190), _lw(c, 7))
    c.line([(x0 + 0.14, top + 0.1), (x0 + 0.15, top + 0.3)],
           (255, 255, 255, 150), _lw(c, 3))
    return c.done()


@drawing("juicer")
def juicer(w, h, base, args):
    """A juice press: a motor base with a dial, a tower on the left, a
    clear fruit chamber from x `chamber` to `chamber_right` open at the top,
    and a spout whose tip ends at the picture's right edge at height
    `spout`. The chamber is see-through: a fruit in it and the pusher going
    down show behind its glass."""
    c = Canvas(w, h)
    dark = _darker(base, 0.35)
    line = _lw(c, 3.5)
    spout = _num(args, "spout", 0.27)
    ch0, ch1 = _num(args, "chamber", 0.38), _num(args, "chamber_right", 0.93)
    base_top = _num(args, "base", 0.7)
    white = (252, 252, 250)
    # The tower beside the chamber, holding it.
    c.rrect(0.04, 0.12, 0.42, base_top + 0.05, 0.1, base, dark, line)
    c.rrect(0.1, 0.2, 0.3, base_top - 0.04, 0.06, _light(base, 0.35))
    # An orange slice on the tower says what it makes.
    ox, oy, orad = 0.2, 0.36, 0.11
    c.ellipse(ox, oy, orad, orad * w / h, (255, 167, 38), (230, 120, 20),
              _lw(c, 2.5))
    c.ellipse(ox, oy, orad * 0.78, orad * 0.78 * w / h, (255, 224, 130))
    for k in range(6):
        a = math.radians(k * 60 + 30)
        c.line([(ox, oy), (ox + math.cos(a) * orad * 0.75,
                           oy + math.sin(a) * orad * 0.75 * w / h)],
               (255, 183, 77), _lw(c, 2.5))
    c.ellipse(ox, oy, orad * 0.12, orad * 0.12 * w / h, (255, 240, 200))
    # The clear chamber with its rim at the top.
    rim_y = 0.035
    c.rrect(ch0, rim_y, ch1, base_top + 0.02, 0.08, GLASS_TINT, GLASS_RIM,
            line)
    c.line([(ch0 + 0.05, rim_y + 0.08), (ch0 + 0.05, base_top - 0.06)],
           (255, 255, 255, 170), _lw(c, 7))
    c.line([(ch0 + 0.11, rim_y + 0.1), (ch0 + 0.11, rim_y + 0.2)],
           (255, 255, 255, 140), _lw(c, 3))
    # The mouth's rim: only its front half, so what sits in the mouth
    # shows above it.
    mx, mr = (ch0 + ch1) / 2, (ch1 - ch0) / 2 + 0.015
    c.arc(mx, rim_y + 0.01, mr, 0.025, 0, 180, dark, _lw(c, 12))
    c.arc(mx, rim_y + 0.01, mr, 0.025, 0, 180, base, _lw(c, 7))
    # The spout: a short tube out of the chamber's right wall, bent down,
    # its tip at the picture's right edge where the juice leaves it.
    sy = spout - 0.065
    c.rrect(ch1 - 0.05, sy - 0.03, 0.995, sy + 0.03, 0.03, base, dark, line)
    c.rrect(0.905, sy - 0.02, 0.995, spout, 0.03, base, dark, line)
    c.rrect(0.915, spout - 0.025, 0.985, spout - 0.004, 0.01,
            _light(base, 0.5))
    # Juice waiting at the chamber's bottom.
    c.rrect(ch0 + 0.03, base_top - 0.05, ch1 - 0.03, base_top + 0.005, 0.03,
            (255, 183, 77, 160))
    # The motor base, a dial and two feet.
    c.rrect(0.015, base_top, 0.985, 0.95, 0.08, base, dark, line)
    c.rrect(0.06, base_top + 0.03, 0.94, base_top + 0.06, 0.02,
            _light(base, 0.45))
    c.ellipse(0.7, (base_top + 0.95) / 2 + 0.01, 0.1, 0.1 * w / h, white,
              dark, line)
    c.line([(0.7, (base_top + 0.95) / 2 + 0.01),
            (0.75, (base_top + 0.95) / 2 - 0.03)], dark, _lw(c, 4))
    for k in range(3):
        c.ellipse(0.2 + k * 0.12, (base_top + 0.95) / 2 + 0.01, 0.035,
                  0.035 * w / h, _light(base, 0.6) if k else (255, 112, 67),
                  dark, _lw(c, 2))
    for x in (0.14, 0.86):
        c.rrect(x - 0.08, 0.94, x + 0.08, 0.99, 0.03, dark)
    return c.done()


@drawing("pusher")
def pusher(w, h, base, args):
    """The juicer's pusher: a round knob, a wide cap and a plunger."""
    c = Canvas(w, h)
    dark = _darker(base, 0.35)
    line = _lw(c, 3)
    c.rrect(0.2, 0.24, 0.8, 0.98, 0.2, _light(base, 0.2), dark, line)
    c.rrect(0.3, 0.32, 0.42, 0.9, 0.06, _light(base, 0.55))
    c.rrect(0.04, 0.17, 0.96, 0.3, 0.08, base, dark, line)
    c.rrect(0.36, 0.08, 0.64, 0.2, 0.04, base, dark, line)
    c.ellipse(0.5, 0.08, 0.24, 0.07, _light(base, 0.3), dark, line)
    c.ellipse(0.43, 0.065, 0.07, 0.02, (255, 255, 255, 200))
    return c.done()


def _planks(c, x0, y0, x1, y1, color, n, vertical=True, seed=0):
    """Wooden planks over a box: seams and a few soft grain lines."""
    seam = _darker(color, 0.22)
    grain = _mix(color, seam, 0.45)
    for k in range(1, n):
        if vertical:
            x = x0 + (x1 - x0) * k / n
            c.line([(x, y0), (x, y1)], seam, _lw(c, 2.5))
        else:
            y = y0 + (y1 - y0) * k / n
            c.line([(x0, y), (x1, y)], seam, _lw(c, 2.5))
    for k in range(n):
        for j in range(2):
            f = ((k * 7 + j * 3 + seed) % 10) / 10
            if vertical:
                x = x0 + (x1 - x0) * (k + 0.3 + 0.4 * j) / n
                ya = y0 + (y1 - y0) * (0.1 + 0.5 * f)
                c.line([(x, ya), (x, ya + (y1 - y0) * 0.25)], grain,
                       _lw(c, 2))
            else:
                y = y0 + (y1 - y0) * (k + 0.3 + 0.4 * j) / n
                xa = x0 + (x1 - x0) * (0.1 + 0.6 * f)
                c.line([(xa, y), (xa + (x1 - x0) * 0.2, y)], grain,
                       _lw(c, 2))


@drawing("table")
def table(w, h, base, args):
    """A wooden table seen from the front a little above: its top from the
    picture's top to `top` (what stands on it stands there), a rounded front
    edge and the planked front below. `cloth=RRGGBB` lays a party tablecloth
    with a scalloped hem over it."""
    c = Canvas(w, h, ss=2)
    dark = _darker(base, 0.3)
    top = _num(args, "top", 0.3)
    edge = top + _num(args, "edge", 0.08)
    # Front: planks, darker than the top.
    front = _darker(base, 0.1)
    c.rrect(0.01, top, 0.99, 1.02, 0.01, front, dark, _lw(c, 4))
    _planks(c, 0.01, edge, 0.99, 1.0, front, 6)
    # The top with its grain running across.
    c.rrect(0.0, 0.0, 1.0, edge, 0.02, base, dark, _lw(c, 4))
    _planks(c, 0.0, 0.02, 1.0, top - 0.01, base, 3, vertical=False, seed=3)
    c.line([(0.01, top), (0.99, top)], _light(base, 0.3), _lw(c, 3))
    c.line([(0.01, edge), (0.99, edge)], dark, _lw(c, 4))
    if "cloth" in args:
        cloth = _hex(args, "cloth", "FFFFFF")
        cdark = _darker(cloth, 0.25)
        hem = _num(args, "hem", 0.72)
        n = 12
        # The cloth over the top (a little lighter, lit from above) and
        # hanging down the front to a scalloped hem with a white trim.
        c.poly([(0.0, 0.0), (1.0, 0.0), (1.0, hem), (0.0, hem)], cloth)
        for k in range(n):
            c.ellipse((k + 0.5) / n, hem, 0.5 / n, 0.07, cloth)
        for k in range(n):
            c.arc((k + 0.5) / n, hem, 0.5 / n, 0.07, 0, 180, (255, 255, 255),
                  _lw(c, 6))
            c.arc((k + 0.5) / n, hem, 0.5 / n + 0.004, 0.075, 10, 170, cdark,
                  _lw(c, 2))
        c.rrect(0.0, 0.0, 1.0, edge, 0.0, _light(cloth, 0.3))
        c.line([(0.0, edge), (1.0, edge)], cdark, _lw(c, 3))
        dots = _hex(args, "dots", "FFFFFF")
        for j in range(2):
            for k in range(n):
                x = (k + 0.25 + (j % 2) * 0.5) / n
                y = edge + (hem - edge) * (0.3 + 0.42 * j)
                c.ellipse(x, y, 0.011, 0.011 * w / h, dots)
    return c.done()


@drawing("jar")
def jar(w, h, base, args):
    """A clear mixing jar with a wide mouth and a rim at the top and
    measuring marks: what is inside it (a liquid, a spoon, a drop) is drawn
    behind it and shows through the glass. `inside=X0,Y0,X1,Y1` (fractions)
    is where the liquid lies."""
    c = Canvas(w, h)
    x0, y0, x1, y1 = _pairs(args, "inside", "0.08,0.38,0.93,0.93")
    line = _lw(c, 3)
    body = (x0 - 0.04, 0.17, x1 + 0.04, min(0.99, y1 + 0.05))
    c.rrect(*body, 0.16, GLASS_TINT, GLASS_RIM, line)
    # The neck and the rim of the mouth, open at the top.
    nx0, nx1 = x0 + 0.06, x1 - 0.06
    c.rrect(nx0, 0.03, nx1, 0.19, 0.05, (235, 248, 255, 60), GLASS_RIM, line)
    c.ellipse((nx0 + nx1) / 2, 0.05, (nx1 - nx0) / 2, 0.035,
              (255, 255, 255, 40), GLASS_RIM, _lw(c, 2.5))
    c.rrect(nx0 - 0.02, 0.16, nx1 + 0.02, 0.21, 0.03, (255, 255, 255, 120),
            GLASS_RIM, _lw(c, 2.5))
    # Measuring marks on the right and shine on the left.
    for k in range(4):
        y = y0 + (y1 - y0) * (0.15 + k * 0.22)
        c.line([(x1 - 0.12, y), (x1 - 0.03, y)], (120, 165, 195, 200),
               _lw(c, 3))
    c.line([(body[0] + 0.06, body[1] + 0.1), (body[0] + 0.06, body[3] - 0.12)],
           (255, 255, 255, 190), _lw(c, 8))
    c.line([(body[0] + 0.13, body[1] + 0.1), (body[0] + 0.13, body[1] + 0.25)],
           (255, 255, 255, 150), _lw(c, 3))
    return c.done()


@drawing("medicine-bottle")
def medicine_bottle(w, h, base, args):
    """A clear medicine bottle with a narrow open neck at x `neck` and a
    white label with a red cross; the medicine poured in (drawn behind it)
    shows through the glass above and below the label."""
    c = Canvas(w, h)
    line = _lw(c, 3)
    neck = _num(args, "neck", 0.49)
    x0, y0, x1, y1 = _pairs(args, "inside", "0.09,0.23,0.89,0.98")
    body = (x0 - 0.04, y0 + 0.04, x1 + 0.04, 0.995)
    shoulder = y0 + 0.11
    nw = 0.17
    tint = _rgba(_mix(base, (255, 255, 255), 0.6), 80)
    rim = _darker(base, 0.2)
    c.rrect(neck - nw, 0.04, neck + nw, shoulder, 0.06, tint, rim, line)
    c.rrect(*body, 0.2, tint, rim, line)
    # The shoulders join the neck without a seam.
    c.rrect(neck - nw + 0.02, shoulder - 0.06, neck + nw - 0.02,
            shoulder + 0.03, 0.02, tint)
    c.rrect(neck - nw - 0.04, 0.02, neck + nw + 0.04, 0.08, 0.03,
            _rgba(_light(base, 0.3), 140), rim, line)
    # The label with a red cross.
    ly0, ly1 = _num(args, "label", 0.52), _num(args, "label_end", 0.76)
    c.rrect(body[0] + 0.06, ly0, body[2] - 0.06, ly1, 0.06, (255, 255, 255),
            (200, 200, 210), line)
    cx, cy = (body[0] + body[2]) / 2, (ly0 + ly1) / 2
    arm, thick = 0.16, 0.055
    red = (229, 57, 53)
    c.rrect(cx - arm, cy - thick * w / h, cx + arm, cy + thick * w / h, 0.02,
            red)
    c.rrect(cx - thick, cy - arm * w / h, cx + thick, cy + arm * w / h, 0.02,
            red)
    c.line([(body[0] + 0.08, body[1] + 0.08), (body[0] + 0.08, ly0 - 0.03)],
           (255, 255, 255, 190), _lw(c, 7))
    c.line([(body[0] + 0.08, ly1 + 0.03), (body[0] + 0.08, body[3] - 0.08)],
           (255, 255, 255, 160), _lw(c, 7))
    return c.done()


@drawing("liquid")
def liquid(w, h, base, args):
    """A liquid in a container, filling the picture: its surface seen from a
    little above at the top, rounded at the bottom corners, with a shine."""
    c = Canvas(w, h)
    top = _num(args, "top", 0.08)
    round_ = _num(args, "round", 0.18)
    c.rrect(0.0, top, 1.0, 1.0, round_, _rgba(base, 235))
    c.rrect(0.0, top, 1.0, top + 0.2, 0.0, _rgba(base, 235))
    c.ellipse(0.5, top, 0.5, top, _rgba(_light(base, 0.35), 245))
    c.line([(0.85, top + 0.2), (0.85, 0.85)], (255, 255, 255, 90), _lw(c, 5))
    return c.done()


@drawing("spoon")
def spoon(w, h, base, args):
    """A spoon lying flat: its bowl at x `bowl` (what it holds sits there),
    the handle to the right. With `band`, it lies in a strip of that part of
    the picture's height across its middle (`bowl_y` a fraction of the
    strip), so the picture is taller than the spoon for a finger to take."""
    from PIL import Image
    band = _num(args, "band", 1.0)
    strip = max(1, round(h * band))
    if strip < h:
        out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        out.alpha_composite(spoon(w, strip, base, {**args, "band": 1}),
                            (0, (h - strip) // 2))
        return out
    c = Canvas(w, h)
    bx = _num(args, "bowl", 0.2)
    by = _num(args, "bowl_y", 0.56)
    metal = base
    dark = _darker(metal, 0.35)
    line = _lw(c, 2.5)
    c.line([(bx + 0.1, by - 0.02), (0.8, 0.42)], dark, 0.1)
    c.line([(bx + 0.1, by - 0.02), (0.8, 0.42)], metal, 0.07)
    c.ellipse(0.88, 0.4, 0.1, 0.2, metal, dark, line)
    c.ellipse(bx, by, 0.16, 0.4, metal, dark, line)
    c.ellipse(bx, by + 0.02, 0.12, 0.3, _darker(metal, 0.12))
    c.ellipse(bx - 0.04, by - 0.1, 0.04, 0.1, (255, 255, 255, 200))
    c.line([(0.5, 0.42), (0.8, 0.36)], (255, 255, 255, 170), _lw(c, 2))
    return c.done()


def _red_cross(c, cx, cy, arm, thick=None, color=(229, 57, 53)):
    """A red cross centred at (cx, cy), arm as a fraction of the width."""
    thick = thick or arm * 0.36
    k = c.w / c.h
    c.rrect(cx - arm, cy - thick * k, cx + arm, cy + thick * k, thick * 0.3,
            color)
    c.rrect(cx - thick, cy - arm * k, cx + thick, cy + arm * k, thick * 0.3,
            color)


@drawing("cabinet")
def cabinet(w, h, base, args):
    """An open medicine cabinet: a rounded frame in `base` colour around its
    inside (the shelves are their own picture) and, below `counter`, a
    wooden worktop where the jar and the bottle stand, a red cross on
    each side of its front."""
    c = Canvas(w, h, ss=2)
    dark = _darker(base, 0.3)
    counter = _num(args, "counter", 0.7)
    front = _num(args, "front", 0.91)
    c.rrect(0.005, 0.005, 0.995, 0.995, 0.06, base, dark, _lw(c, 6))
    c.rrect(0.03, 0.03, 0.97, 0.97, 0.045, _light(base, 0.4))
    wood = _hex(args, "wood", "E6B980")
    c.rrect(0.02, counter, 0.98, front + 0.02, 0.02, wood, _darker(wood, 0.3),
            _lw(c, 4))
    _planks(c, 0.02, counter + 0.01, 0.98, front, wood, 3, vertical=False,
            seed=5)
    c.rrect(0.02, front, 0.98, 0.975, 0.02, _darker(wood, 0.12),
            _darker(wood, 0.3), _lw(c, 4))
    for x in _pairs(args, "crosses", "0.08,0.92"):
        c.ellipse(x, (counter + front) / 2, 0.045, 0.045 * w / h,
                  (255, 255, 255), (220, 210, 210), _lw(c, 3))
        _red_cross(c, x, (counter + front) / 2, 0.028)
    return c.done()


@drawing("shelves")
def shelves(w, h, base, args):
    """The inside of a cupboard: a back wall in `base` colour, shaded under
    the top, and shelf boards whose top surfaces lie at `at` (fractions of
    the height, comma separated)."""
    c = Canvas(w, h, ss=2)
    wood = _hex(args, "wood", "E6B980")
    wdark = _darker(wood, 0.3)
    c.rrect(0.0, 0.0, 1.0, 1.0, 0.015, base, _darker(base, 0.3), _lw(c, 6))
    c.rrect(0.012, 0.015, 0.988, 0.06, 0.0, _darker(base, 0.08))
    # Faint stripes on the back wall.
    for k in range(1, 12):
        x = k / 12
        c.line([(x, 0.06), (x, 0.985)], _light(base, 0.35), _lw(c, 6))
    for y in _pairs(args, "at", "0.54,0.77"):
        c.rrect(0.012, y - 0.005, 0.988, y + 0.02, 0.0, wood)
        c.rrect(0.0, y + 0.02, 1.0, y + 0.05, 0.005, _darker(wood, 0.1),
                wdark, _lw(c, 3))
        c.rrect(0.012, y + 0.05, 0.988, y + 0.075, 0.0,
                _rgba(_darker(base, 0.2), 110))
    return c.done()


@drawing("note")
def note(w, h, base, args):
    """A paper note pinned up, with a red cross at each end: what is listed
    on it (its pictures) is placed between the crosses."""
    c = Canvas(w, h)
    c.rrect(0.01, 0.06, 0.99, 0.94, 0.03, (0, 0, 0, 40))
    c.rrect(0.005, 0.02, 0.985, 0.9, 0.03, base, _darker(base, 0.25),
            _lw(c, 3))
    for x in (0.1, 0.9):
        _red_cross(c, x, 0.47, 0.045)
    for x in (0.03, 0.96):
        c.ellipse(x, 0.14, 0.012, 0.075, (239, 83, 80), (183, 28, 28),
                  _lw(c, 1.5))
    for k in range(2):
        y = 0.78 + k * 0.001
        c.line([(0.2, y), (0.8, y)], _darker(base, 0.12), _lw(c, 2))
    return c.done()


# ---------------------------------------------------------------------------
# A child's room
# ---------------------------------------------------------------------------

def _wallpaper(c, x0, y0, x1, y1, base, step_px=80):
    """Wallpaper in `base` colour with soft stripes and small flowers."""
    c.rrect(x0, y0, x1, y1, 0.0, base)
    stripe = _light(base, 0.35)
    step = step_px / c.w
    x = x0 + step / 2
    while x < x1:
        c.line([(x, y0), (x, y1)], stripe, _lw(c, step_px * 0.35))
        x += step
    dot = _darker(base, 0.08)
    row = 0
    y = y0 + step_px * 0.8 / c.h
    while y < y1 - 0.01:
        x = x0 + step * (1.0 if row % 2 else 0.5)
        while x < x1:
            for a in range(5):
                r = math.radians(a * 72)
                c.ellipse(x + math.cos(r) * 5 / c.w,
                          y + math.sin(r) * 5 / c.h, 4 / c.w, 4 / c.h, dot)
            c.ellipse(x, y, 3 / c.w, 3 / c.h, (255, 236, 150))
            x += step
        y += step_px * 1.6 / c.h
        row += 1


def _floor(c, x0, y0, x1, y1, wood):
    """A wooden floor: planks running across, lit a little near the wall."""
    c.rrect(x0, y0, x1, y1, 0.0, wood)
    rows = max(3, round((y1 - y0) * c.h / 70))
    _planks(c, x0, y0, x1, y1, wood, rows, vertical=False, seed=1)
    # Short seams where planks meet, staggered row by row.
    seam = _darker(wood, 0.22)
    for r in range(rows):
        ya, yb = y0 + (y1 - y0) * r / rows, y0 + (y1 - y0) * (r + 1) / rows
        for k in range(4):
            x = x0 + (x1 - x0) * ((k + 0.2 + 0.37 * (r % 3)) % 4) / 4
            c.line([(x, ya), (x, yb)], seam, _lw(c, 2.5))


@drawing("room")
def room(w, h, base, args):
    """A child's room: wallpaper in `base` colour down to the floor line
    `floor`, a skirting board, a wooden floor with a round rug, a window with
    curtains at `window=X0,Y0,X1,Y1` and a wall shelf at `shelf=X0,X1,Y`
    (its top surface; what stands on it stands there)."""
    c = Canvas(w, h, ss=2)
    floor = _num(args, "floor", 0.52)
    wood = _hex(args, "wood", "E0B07A")
    _wallpaper(c, 0.0, 0.0, 1.0, floor, base)
    _floor(c, 0.0, floor, 1.0, 1.0, wood)
    c.rrect(0.0, floor - 0.025, 1.0, floor + 0.005, 0.0, (255, 255, 255),
            _darker(base, 0.2), _lw(c, 2))
    if "rug" in args:
        rx, ry, rr = _pairs(args, "rug", "0.5,0.8,0.3")
        rug = _hex(args, "rugcolor", "F48FB1")
        c.ellipse(rx, ry, rr, rr * 0.3 * w / h, rug, _darker(rug, 0.2),
                  _lw(c, 4))
        c.ellipse(rx, ry, rr * 0.8, rr * 0.24 * w / h, _light(rug, 0.4))
        c.ellipse(rx, ry, rr * 0.55, rr * 0.165 * w / h, rug)
    if "window" in args:
        x0, y0, x1, y1 = _pairs(args, "window", "0.05,0.05,0.3,0.35")
        frame = (255, 255, 255)
        fdark = _darker(base, 0.3)
        c.rrect(x0, y0, x1, y1, 0.02, frame, fdark, _lw(c, 3))
        c.rrect(x0 + 0.015, y0 + 0.015 * w / h, x1 - 0.015,
                y1 - 0.015 * w / h, 0.01, (179, 229, 252))
        # A cloud and the sun outside.
        c.ellipse(x1 - (x1 - x0) * 0.28, y0 + (y1 - y0) * 0.3, 0.035,
                  0.035 * w / h, (255, 224, 102))
        for dx, r in ((-0.03, 0.025), (0.0, 0.035), (0.035, 0.025)):
            c.ellipse(x0 + (x1 - x0) * 0.35 + dx, y0 + (y1 - y0) * 0.55, r,
                      r * 0.8 * w / h, (255, 255, 255))
        mx, my = (x0 + x1) / 2, (y0 + y1) / 2
        c.line([(mx, y0), (mx, y1)], frame, _lw(c, 8))
        c.line([(x0, my), (x1, my)], frame, _lw(c, 8))
        curtain = _hex(args, "curtain", "FFAB91")
        for side in (0, 1):
            cx0 = x0 - 0.03 if side == 0 else x1 - 0.035
            c.poly([(cx0, y0 - 0.01), (cx0 + 0.065, y0 - 0.01),
                    (cx0 + 0.05 if side == 0 else cx0 + 0.065, y1 + 0.02),
                    (cx0 if side == 0 else cx0 + 0.015, y1 + 0.02)],
                   curtain, _darker(curtain, 0.25), _lw(c, 3))
        c.rrect(x0 - 0.04, y0 - 0.025, x1 + 0.04, y0 - 0.005, 0.01,
                _darker(wood, 0.2))
    if "belt" in args:
        # A conveyor belt across the room: rollers under a dark band.
        y0, y1 = _pairs(args, "belt", "0.87,0.92")
        grey = (120, 130, 145)
        c.rrect(-0.02, y0, 1.02, y1, 0.02, grey, _darker(grey, 0.3),
                _lw(c, 4))
        c.line([(0.0, y0 + 0.004), (1.0, y0 + 0.004)], _light(grey, 0.4),
               _lw(c, 4))
        n = 12
        for k in range(n):
            c.ellipse((k + 0.5) / n, (y0 + y1) / 2 + 0.004, 0.018,
                      (y1 - y0) * 0.3, _light(grey, 0.25), _darker(grey, 0.3),
                      _lw(c, 2))
        c.rrect(0.0, y1, 1.0, y1 + 0.012, 0.0, (0, 0, 0, 40))
    if "shelf" in args:
        x0, x1, y = _pairs(args, "shelf", "0.8,0.98,0.35")
        c.rrect(x0, y, x1, y + 0.022, 0.005, wood, _darker(wood, 0.3),
                _lw(c, 3))
        for x in (x0 + 0.03, x1 - 0.03):
            c.poly([(x - 0.008, y + 0.022), (x + 0.008, y + 0.022),
                    (x + 0.008, y + 0.06)], _darker(wood, 0.2))
    return c.done()


@drawing("bed")
def bed(w, h, base, args):
    """A child's bed from the front: a headboard on the left, a footboard on
    the right, a pillow, and a blanket in `base` colour whose top (from
    `top` to `front`) is where things lying on the bed lie."""
    c = Canvas(w, h)
    wood = _hex(args, "wood", "C98B5A")
    wdark = _darker(wood, 0.3)
    top, front = _num(args, "top", 0.36), _num(args, "front", 0.76)
    line = _lw(c, 3.5)
    # Headboard and footboard behind the mattress.
    c.rrect(0.01, 0.02, 0.13, 0.99, 0.05, wood, wdark, line)
    c.ellipse(0.07, 0.16, 0.03, 0.03 * w / h, _light(wood, 0.3))
    c.rrect(0.87, 0.22, 0.99, 0.99, 0.04, wood, wdark, line)
    # The mattress side and the blanket.
    c.rrect(0.08, front - 0.06, 0.93, 0.91, 0.03, (255, 255, 255),
            (200, 200, 210), line)
    c.rrect(0.2, top, 0.93, front + 0.04, 0.05, base, _darker(base, 0.3),
            line)
    c.rrect(0.2, top, 0.93, top + 0.09, 0.04, _light(base, 0.45),
            _darker(base, 0.3), line)
    # Dots on the blanket and a folded hem.
    for j in range(2):
        for k in range(7):
            x = 0.27 + k * 0.095 + (j % 2) * 0.047
            if x < 0.9:
                c.ellipse(x, top + 0.17 + j * 0.13, 0.012, 0.012 * w / h,
                          _light(base, 0.55))
    # The pillow against the headboard.
    c.rrect(0.1, top - 0.08, 0.32, top + 0.2, 0.06, (255, 255, 255),
            (190, 195, 210), line)
    c.arc(0.21, top + 0.07, 0.06, 0.05, 200, 340, (205, 210, 222), _lw(c, 2))
    # Legs.
    for x in (0.15, 0.85):
        c.rrect(x - 0.025, 0.9, x + 0.025, 0.99, 0.01, wdark)
    return c.done()


@drawing("toy-box")
def toy_box(w, h, base, args):
    """An open toy box seen from the front a little above: its dark inside
    at the top, a planked front in `base` colour with a light space in the
    middle for its label, and a lighter strip along the bottom where its
    stars come."""
    c = Canvas(w, h)
    dark = _darker(base, 0.35)
    line = _lw(c, 3.5)
    # The back rim and the inside.
    c.poly([(0.06, 0.12), (0.94, 0.12), (0.98, 0.22), (0.02, 0.22)],
           _light(base, 0.15), dark, line)
    c.poly([(0.1, 0.14), (0.9, 0.14), (0.93, 0.21), (0.07, 0.21)],
           _darker(base, 0.55))
    # The front.
    c.rrect(0.02, 0.2, 0.98, 0.985, 0.06, base, dark, line)
    _planks(c, 0.03, 0.27, 0.97, 0.97, base, 3, vertical=False, seed=2)
    c.rrect(0.02, 0.2, 0.98, 0.27, 0.03, _light(base, 0.3), dark, line)
    # Corner posts.
    for x0 in (0.02, 0.9):
        c.rrect(x0, 0.2, x0 + 0.08, 0.985, 0.03, _darker(base, 0.12), dark,
                line)
    # A light plate behind the label and the star strip.
    lx, ly = _num(args, "label_x", 0.52), _num(args, "label_y", 0.5)
    c.rrect(lx - 0.19, ly - 0.22, lx + 0.19, ly + 0.22, 0.05,
            _light(base, 0.55), dark, _lw(c, 2.5))
    sy = _num(args, "stars_y", 0.78)
    c.rrect(0.24, sy - 0.07, 0.72, sy + 0.07, 0.06, _darker(base, 0.2))
    return c.done()


@drawing("hint-card")
def hint_card(w, h, base, args):
    """A card showing what to do: a ball hops along a dotted arrow into an
    open box."""
    c = Canvas(w, h)
    dark = _darker(base, 0.3)
    c.rrect(0.02, 0.04, 0.98, 0.94, 0.1, base, dark, _lw(c, 4))
    # The box on the right.
    box = _hex(args, "box", "FFB74D")
    bdark = _darker(box, 0.35)
    c.poly([(0.6, 0.5), (0.9, 0.5), (0.92, 0.56), (0.58, 0.56)],
           _darker(box, 0.55), bdark, _lw(c, 2.5))
    c.rrect(0.58, 0.55, 0.92, 0.86, 0.04, box, bdark, _lw(c, 3))
    c.line([(0.6, 0.7), (0.9, 0.7)], _darker(box, 0.2), _lw(c, 2.5))
    # The ball on the left and its dotted path into the box.
    c.ellipse(0.2, 0.66, 0.09, 0.09 * w / h, (66, 165, 245),
              (21, 101, 192), _lw(c, 3))
    c.arc(0.2, 0.66, 0.09, 0.09 * w / h, 300, 60, (255, 255, 255), _lw(c, 4))
    pts = []
    for k in range(9):
        t = k / 8
        pts.append((0.3 + t * 0.45, 0.5 - math.sin(t * math.pi) * 0.3 + t * 0.02))
    for x, y in pts[:-1]:
        c.ellipse(x, y, 0.012, 0.012 * w / h, dark)
    ax, ay = pts[-1]
    c.poly([(ax - 0.04, ay - 0.06), (ax + 0.04, ay - 0.06), (ax, ay + 0.04)],
           dark)
    return c.done()


# ---------------------------------------------------------------------------
# The check-up's machines
# ---------------------------------------------------------------------------

@drawing("monitor")
def monitor(w, h, base, args):
    """A heart monitor: a case in `base` colour, a dark screen with a faint
    grid over `screen=X0,Y0,X1,Y1` (the trace moves there), and below it
    two knobs and a heart button."""
    c = Canvas(w, h)
    dark = _darker(base, 0.35)
    x0, y0, x1, y1 = _pairs(args, "screen", "0.03,0.15,0.97,0.5")
    c.rrect(0.0, 0.02, 1.0, 0.98, 0.08, base, dark, _lw(c, 4))
    c.rrect(0.0, 0.02, 1.0, 0.1, 0.05, _light(base, 0.25))
    c.rrect(x0, y0, x1, y1, 0.03, (24, 44, 40), _darker(base, 0.5),
            _lw(c, 3))
    grid = (40, 90, 70)
    for k in range(1, 10):
        x = x0 + (x1 - x0) * k / 10
        c.line([(x, y0 + 0.02), (x, y1 - 0.02)], grid, _lw(c, 1.5))
    for k in range(1, 4):
        y = y0 + (y1 - y0) * k / 4
        c.line([(x0 + 0.01, y), (x1 - 0.01, y)], grid, _lw(c, 1.5))
    by = (y1 + 0.98) / 2
    for x in (0.2, 0.38):
        c.ellipse(x, by, 0.06, 0.06 * w / h, _light(base, 0.5), dark,
                  _lw(c, 3))
        c.line([(x, by), (x + 0.03, by - 0.05)], dark, _lw(c, 4))
    heart = [(0.72 + 0.07 * math.sin(t) ** 3,
              by - 0.07 * w / h * (13 * math.cos(t) - 5 * math.cos(2 * t)
                                   - 2 * math.cos(3 * t) - math.cos(4 * t))
              / 16) for t in (k * math.pi / 30 for k in range(60))]
    c.ellipse(0.72, by, 0.1, 0.1 * w / h, (255, 255, 255), dark, _lw(c, 3))
    c.poly(heart, (229, 57, 53))
    return c.done()


@drawing("heartbeat")
def heartbeat(w, h, base, args):
    """A glowing heartbeat line across the picture: flat, a small bump, the
    tall spike, a dip and a last bump."""
    c = Canvas(w, h)
    mid = 0.6
    pts = [(0.0, mid), (0.22, mid), (0.27, mid - 0.1), (0.32, mid),
           (0.4, mid), (0.45, mid + 0.1), (0.52, 0.06), (0.58, 0.95),
           (0.63, mid), (0.72, mid), (0.78, mid - 0.16), (0.85, mid),
           (1.0, mid)]
    glow = _rgba(base, 90)
    c.line(pts, glow, 0.07)
    c.line(pts, _light(base, 0.3), 0.025)
    return c.done()


@drawing("scanner-screen")
def scanner_screen(w, h, base, args):
    """A scanner's screen: a rounded case in `base` colour around a display
    that is cut out (`display=X0,Y0,X1,Y1`: what the scanner sees shows
    through it), with lights and buttons along the bottom."""
    from PIL import Image, ImageChops, ImageDraw
    c = Canvas(w, h)
    dark = _darker(base, 0.4)
    x0, y0, x1, y1 = _pairs(args, "display", "0.0625,0.077,0.9375,0.77")
    c.rrect(0.005, 0.005, 0.995, 0.995, 0.07, base, dark, _lw(c, 4))
    c.rrect(x0 - 0.02, y0 - 0.02 * w / h, x1 + 0.02, y1 + 0.02 * w / h, 0.04,
            _darker(base, 0.25))
    by = (y1 + 1.0) / 2
    for k, col in enumerate(((102, 187, 106), (255, 202, 40),
                             (239, 83, 80))):
        c.ellipse(0.14 + k * 0.09, by, 0.025, 0.025 * w / h, col)
    for k in range(3):
        c.rrect(0.56 + k * 0.12, by - 0.035, 0.65 + k * 0.12, by + 0.035,
                0.02, _light(base, 0.35), dark, _lw(c, 2))
    hole = Image.new("L", c.img.size, 0)
    ImageDraw.Draw(hole).rectangle(c.box((x0 + x1) / 2, (y0 + y1) / 2,
                                         (x1 - x0) / 2, (y1 - y0) / 2),
                                   fill=255)
    c.img.putalpha(ImageChops.subtract(c.img.getchannel("A"), hole))
    return c.done()


@drawing("scan")
def scan(w, h, base, args):
    """What the scanner shows: a grainy dark field, the light fan of the
    scan and in it a small baby curled up, drawn in soft light lines. The
    baby lies at `view=X,Y` (the part the screen shows first); `squash`
    narrows it for a picture the game stretches wider than tall."""
    import random
    c = Canvas(w, h, ss=2)
    vx, vy = _pairs(args, "view", "0.5,0.5")
    k = _num(args, "squash", 1.0)        # x radii are multiplied by it
    size = _num(args, "size", 0.12)      # the view's half height
    c.rrect(0.0, 0.0, 1.0, 1.0, 0.0, (18, 22, 34))
    grain = random.Random(7)
    for _ in range(900):
        x, y = grain.random(), grain.random()
        g = grain.randint(30, 60)
        c.ellipse(x, y, 0.004, 0.004 * k, (g, g + 4, g + 14))
    fan = (62, 70, 90)
    top = vy - size * 1.2
    c.dr.pieslice(c.box(vx, top, size * 2.6 * k, size * 2.4), 45, 135,
                  fill=_rgba(fan))
    c.dr.pieslice(c.box(vx, top, size * 2.0 * k, size * 1.9), 52, 128,
                  fill=_rgba(_light(fan, 0.1)))
    light = (225, 230, 240)
    soft = (150, 158, 178)
    line = _lw(c, 2.5)

    def blob(dx, dy, rx, ry):
        c.ellipse(vx + dx * size * k, vy + dy * size, rx * size * k,
                  ry * size, soft, light, line)

    # The baby: a curled body, its head, an arm and a leg.
    blob(0.25, 0.2, 0.6, 0.45)
    blob(-0.4, -0.15, 0.42, 0.42)
    blob(0.75, 0.5, 0.22, 0.16)
    c.arc(vx + 0.05 * size * k, vy + 0.2 * size, 0.3 * size * k, 0.22 * size,
          180, 330, light, line)
    c.arc(vx - 0.45 * size * k, vy - 0.14 * size, 0.13 * size * k,
          0.09 * size, 20, 160, light, line)
    for x, y, r in ((0.55, -0.6, 0.11), (0.8, -0.8, 0.07)):
        cx, cy, rr = vx + x * size * k, vy + y * size, r * size
        heart = [(cx + rr * k * math.sin(t) ** 3,
                  cy - rr * (13 * math.cos(t) - 5 * math.cos(2 * t)
                             - 2 * math.cos(3 * t) - math.cos(4 * t)) / 16)
                 for t in (j * math.pi / 30 for j in range(60))]
        c.poly(heart, (244, 143, 177))
    return c.done()


@drawing("probe")
def probe(w, h, base, args):
    """A scanner probe held by its handle: the wide head at the top left
    (where it touches), the handle running down to the right, a cable."""
    c = Canvas(w, h)
    dark = _darker(base, 0.4)
    line = _lw(c, 3)
    c.line([(0.7, 0.85), (0.85, 0.95), (0.98, 0.99)], (90, 100, 110), 0.05)
    c.line([(0.25, 0.25), (0.72, 0.86)], dark, 0.24)
    c.line([(0.25, 0.25), (0.72, 0.86)], base, 0.2)
    c.line([(0.3, 0.34), (0.66, 0.8)], _light(base, 0.45), 0.05)
    c.poly([(0.0, 0.14), (0.3, 0.0), (0.5, 0.3), (0.2, 0.44)],
           _light(base, 0.2), dark, line)
    c.poly([(0.0, 0.14), (0.3, 0.0), (0.33, 0.05), (0.04, 0.2)],
           (120, 200, 230), dark, line)
    c.ellipse(0.46, 0.5, 0.05, 0.05 * w / h, (102, 187, 106))
    return c.done()


# Where a monitor's three pads stick, from the heart the stethoscope
# listens at: a short column on the chest just below it and to its side
# (points, y up).
ECG_PADS_FROM_HEART = [(23, -54), (32, -102), (20, -150)]


@drawing("ecg-wire", layout=True)
def ecg_wire(w, h, base, args, layout):
    """A heart monitor's leads drawn to level 10's places: three round sticky
    pads on the mother's chest by her heart, where the wire lies while the
    check runs, each with a lead that joins the others (at `join=X,Y`) in
    one cable running to the plug at `plug=X,Y` (the monitor stands over
    it)."""
    c = Canvas(w, h)
    dark = _darker(base, 0.35)
    places = layout["MommyCheckupScene"]
    (wx, wy), (hx, hy) = places["wireShown"], places["heart"]
    left, top = wx - w / 2, wy + h / 2            # world points
    r = _num(args, "pad", 0.075)
    rh = r * w / h

    def inside(v, lo, hi):
        return min(max(v, lo), hi)

    pads = [(inside((hx + dx - left) / w, r, 1 - r),
             inside((top - (hy + dy)) / h, rh, 1 - rh))
            for dx, dy in ECG_PADS_FROM_HEART]
    px, py = _pairs(args, "plug", "0.86,0.86")
    jx, jy = _pairs(args, "join", "0.62,0.62")
    for x, y in pads:
        # Each lead droops from its pad to the joint.
        mid = ((x + jx) / 2 - 0.12, (y + jy) / 2 + 0.04)
        pts = [(x, y), mid, (jx, jy)]
        c.line(pts, dark, 0.04)
        c.line(pts, base, 0.025)
    cable = [(jx, jy), (jx - 0.05, jy + 0.14), (px - 0.1, py + 0.02), (px, py)]
    c.line(cable, dark, 0.06)
    c.line(cable, base, 0.04)
    c.rrect(jx - 0.04, jy - 0.025, jx + 0.04, jy + 0.025, 0.01,
            _light(base, 0.3), dark, _lw(c, 2))
    c.rrect(px - 0.05, py - 0.04, px + 0.05, py + 0.04, 0.02,
            _light(base, 0.3), dark, _lw(c, 2))
    for x, y in pads:
        c.ellipse(x, y + 0.006, r, r * w / h, (0, 0, 0, 40))
        c.ellipse(x, y, r, r * w / h, (255, 255, 255), (170, 175, 185),
                  _lw(c, 3))
        c.ellipse(x, y, r * 0.4, r * 0.4 * w / h, (120, 200, 230),
                  (80, 150, 190), _lw(c, 1.5))
    return c.done()


@drawing("mist")
def mist(w, h, base, args):
    """A puff of fine spray: soft see-through droplets and small dots."""
    c = Canvas(w, h)
    for x, y, r, a in ((0.35, 0.5, 0.3, 110), (0.6, 0.4, 0.26, 100),
                       (0.62, 0.66, 0.24, 90), (0.8, 0.52, 0.17, 80)):
        c.ellipse(x, y, r, r * w / h * 0.9, _rgba(base, a))
    for k in range(14):
        x = 0.12 + (k * 37 % 80) / 100
        y = 0.15 + (k * 53 % 70) / 100
        c.ellipse(x, y, 0.025, 0.025 * w / h, _rgba(_darker(base, 0.15), 170))
    return c.done()


@drawing("plate")
def plate(w, h, base, args):
    """A round plate seen from a little above: a rim and a shallow well."""
    c = Canvas(w, h)
    rim = _darker(base, 0.2)
    c.ellipse(0.5, 0.56, 0.49, 0.42, (0, 0, 0, 35))
    c.ellipse(0.5, 0.5, 0.49, 0.44, base, rim, _lw(c, 3))
    c.ellipse(0.5, 0.52, 0.33, 0.27, _darker(base, 0.05), rim, _lw(c, 2))
    c.arc(0.5, 0.5, 0.43, 0.37, 200, 260, (255, 255, 255), _lw(c, 4))
    return c.done()


# ---------------------------------------------------------------------------
# The bath
# ---------------------------------------------------------------------------

@drawing("tub")
def tub(w, h, base, args):
    """A round bathtub seen from a little above: a white rim round the
    water in `base` colour."""
    c = Canvas(w, h)
    rim = (250, 250, 255)
    rdark = (150, 185, 215)
    c.ellipse(0.5, 0.5, 0.495, 0.48, rim, rdark, _lw(c, 4))
    c.ellipse(0.5, 0.53, 0.44, 0.36, base, _darker(base, 0.25), _lw(c, 3))
    c.arc(0.5, 0.5, 0.47, 0.44, 200, 250, (255, 255, 255), _lw(c, 6))
    return c.done()


@drawing("water")
def water(w, h, base, args):
    """Bath water's surface: a light see-through pool inside the tub's rim
    with ripples and a few bubbles."""
    c = Canvas(w, h)
    c.ellipse(0.5, 0.55, 0.43, 0.34, _rgba(base, 170))
    light = (255, 255, 255, 150)
    for k, (x, y, r) in enumerate(((0.3, 0.5, 0.08), (0.7, 0.62, 0.1),
                                   (0.52, 0.74, 0.07))):
        c.arc(x, y, r, r * 0.35 * w / h, 200, 340, light, _lw(c, 3))
    for x, y, r in ((0.18, 0.56, 0.02), (0.22, 0.64, 0.013),
                    (0.8, 0.5, 0.018), (0.84, 0.58, 0.012),
                    (0.66, 0.8, 0.014)):
        c.ellipse(x, y, r, r * w / h, (255, 255, 255, 140),
                  (255, 255, 255, 220), _lw(c, 2))
    return c.done()


# ---------------------------------------------------------------------------
# Backdrops
# ---------------------------------------------------------------------------

def _tiles(c, x0, y0, x1, y1, color, size_px):
    """Square tiles with light grout."""
    c.rrect(x0, y0, x1, y1, 0.0, _light(color, 0.5))
    sx, sy = size_px / c.w, size_px / c.h
    gx, gy = 3 / c.w, 3 / c.h
    row = 0
    y = y0
    while y < y1:
        x = x0 - (sx / 2 if row % 2 else 0)
        while x < x1:
            c.rrect(max(x0, x + gx), y + gy, min(x1, x + sx - gx),
                    min(y1, y + sy - gy), 0.004,
                    color if (row + round((x - x0) / sx)) % 2 else
                    _light(color, 0.18))
            x += sx
        y += sy
        row += 1


def _eye_chart(c, x0, y0, x1, y1):
    """A clinic's sight chart: a white card with rows of ever smaller
    letters (drawn as little marks, each row its own colour)."""
    c.rrect(x0 + 0.006, y0 + 0.006, x1 + 0.006, y1 + 0.006, 0.01,
            (0, 0, 0, 40))
    c.rrect(x0, y0, x1, y1, 0.01, (255, 255, 255), (150, 160, 170),
            _lw(c, 3))
    colors = [(229, 57, 53), (30, 136, 229), (67, 160, 71), (251, 140, 0),
              (142, 36, 170)]
    rows = 5
    for r in range(rows):
        n = r + 1
        size = (x1 - x0) * 0.3 / (1 + r * 0.45)
        y = y0 + (y1 - y0) * (0.16 + 0.17 * r)
        for k in range(n):
            x = x0 + (x1 - x0) * (k + 0.5) / n
            col = colors[r % len(colors)]
            # An open "E": three bars and a back, turned round row by row.
            sw, sh = size * 0.5, size * 0.5 * c.w / c.h
            t = _lw(c, max(2.0, 7 - r))
            if (k + r) % 2:
                c.line([(x - sw, y - sh), (x - sw, y + sh)], col, t)
                for f in (-1, 0, 1):
                    c.line([(x - sw, y + f * sh), (x + sw, y + f * sh)], col, t)
            else:
                c.line([(x - sw, y - sh), (x + sw, y - sh)], col, t)
                for f in (-1, 0, 1):
                    c.line([(x + f * sw, y - sh), (x + f * sw, y + sh)], col, t)


def _privacy_curtain(c, x0, x1, floor, color):
    """A clinic's curtain hanging in soft folds from a rail near the top,
    drawn back to one side, its hem above the floor."""
    top = 0.03
    c.rrect(x0 - 0.02, top - 0.008, 1.02, top + 0.008, 0.004,
            (176, 190, 197), (120, 135, 145), _lw(c, 2))
    folds = 6
    dark = _darker(color, 0.2)
    for k in range(folds):
        a = x0 + (x1 - x0) * k / folds
        b = x0 + (x1 - x0) * (k + 1) / folds
        c.poly([(a, top), (b, top), (b + 0.004, floor - 0.04),
                (a + 0.004, floor - 0.04)],
               color if k % 2 else _light(color, 0.25), dark, _lw(c, 2))
    for k in range(folds + 1):
        x = x0 + (x1 - x0) * k / folds
        c.ellipse(x, top, 0.006, 0.006 * c.w / c.h, (120, 135, 145))


@drawing("backdrop")
def backdrop(w, h, base, args):
    """A level's backdrop: a wall in `base` colour (`wall=` flowers, tiles or
    sky) down to `floor`, then a floor (`ground=` wood, tiles, snow or
    grass); optional `window=X0,Y0,X1,Y1`, a tiled `splash=Y0,Y1` band,
    party `bunting=Y`, `balloons=X,X...` and `confetti=N`, `hills` of snow,
    `houses=N` on the horizon and `flowers=N` in the grass. `ground=none`
    with `floor=1` is a wall only."""
    c = Canvas(w, h, ss=2)
    floor = _num(args, "floor", 0.8)
    wall = args.get("wall", "flowers")
    ground = args.get("ground", "wood")
    if wall == "tiles":
        _tiles(c, 0.0, 0.0, 1.0, floor, base, 96)
    elif wall == "sky":
        c.rrect(0.0, 0.0, 1.0, floor, 0.0, base)
        for k in range(6):
            c.rrect(0.0, floor * k / 6, 1.0, floor * (k + 1) / 6, 0.0,
                    _mix(_light(base, 0.2), base, k / 5))
        for x, y in ((0.2, 0.18), (0.75, 0.28), (0.45, 0.4)):
            for dx, r in ((-0.05, 0.04), (0.0, 0.06), (0.06, 0.045)):
                c.ellipse(x + dx, y, r, r * 0.7 * w / h, (255, 255, 255))
    else:
        _wallpaper(c, 0.0, 0.0, 1.0, floor, base)
    if "splash" in args:
        y0, y1 = _pairs(args, "splash", "0.55,0.75")
        _tiles(c, 0.0, y0, 1.0, y1, _hex(args, "tile", "B2EBF2"), 64)
        c.line([(0.0, y0), (1.0, y0)], _darker(base, 0.2), _lw(c, 4))
    if "window" in args:
        x0, y0, x1, y1 = _pairs(args, "window", "0.1,0.1,0.35,0.35")
        frame, fdark = (255, 255, 255), _darker(base, 0.3)
        c.rrect(x0, y0, x1, y1, 0.015, frame, fdark, _lw(c, 4))
        c.rrect(x0 + 0.015, y0 + 0.015 * w / h, x1 - 0.015,
                y1 - 0.015 * w / h, 0.008, (179, 229, 252))
        c.ellipse(x1 - (x1 - x0) * 0.3, y0 + (y1 - y0) * 0.3, 0.03,
                  0.03 * w / h, (255, 224, 102))
        mx, my = (x0 + x1) / 2, (y0 + y1) / 2
        c.line([(mx, y0), (mx, y1)], frame, _lw(c, 8))
        c.line([(x0, my), (x1, my)], frame, _lw(c, 8))
        c.rrect(x0 - 0.02, y1 - 0.005, x1 + 0.02, y1 + 0.012, 0.005, frame,
                fdark, _lw(c, 3))
    if "dado" in args:
        # A wipe-clean lower wall below a rail, as in a clinic.
        y = _num(args, "dado", 0.6)
        low = _hex(args, "dadocolor", "B2DFDB")
        c.rrect(0.0, y, 1.0, floor, 0.0, low)
        for k in range(1, 16):
            x = k / 16
            c.line([(x, y + 0.01), (x, floor)], _darker(low, 0.08), _lw(c, 2))
        c.rrect(0.0, y - 0.008, 1.0, y + 0.008, 0.003, (255, 255, 255),
                _darker(low, 0.25), _lw(c, 2))
    if "chart" in args:
        _eye_chart(c, *_pairs(args, "chart", "0.78,0.12,0.95,0.36"))
    if "sign" in args:
        sx, sy = _pairs(args, "sign", "0.85,0.45")
        c.ellipse(sx, sy, 0.055, 0.055 * w / h, (255, 255, 255),
                  (200, 60, 60), _lw(c, 5))
        _red_cross(c, sx, sy, 0.034)
    if "curtain" in args:
        x0, x1 = _pairs(args, "curtain", "0.8,1.0")
        _privacy_curtain(c, x0, x1, floor, _hex(args, "curtaincolor",
                                                 "90CAF9"))
    if "hills" in args:
        snow, shade = (252, 253, 255), (205, 225, 245)
        for x, r in ((0.15, 0.35), (0.7, 0.45), (1.05, 0.3)):
            c.ellipse(x, floor + 0.02, r, 0.09, snow, shade, _lw(c, 4))
    if ground == "snow":
        c.rrect(-0.02, floor, 1.02, 1.02, 0.0, (252, 253, 255),
                (205, 225, 245), _lw(c, 4))
        for k in range(9):
            x = (k * 0.137) % 1.0
            y = floor + 0.04 + (k * 0.061) % (1.0 - floor - 0.06)
            c.ellipse(x, y, 0.05, 0.008, (225, 238, 250))
    elif ground == "grass":
        g = _hex(args, "grass", "A5D6A7")
        c.rrect(-0.02, floor, 1.02, 1.02, 0.0, g, _darker(g, 0.2), _lw(c, 4))
        for k in range(28):
            x = (k * 0.0371) % 1.0
            y = floor + 0.03 + (k * 0.043) % (1.0 - floor - 0.04)
            c.arc(x, y, 0.012, 0.01, 200, 340, _darker(g, 0.2), _lw(c, 3))
    elif ground == "none":
        pass
    elif ground == "tiles":
        _tiles(c, 0.0, floor, 1.0, 1.0, _hex(args, "floortile", "CFD8DC"),
               120)
    else:
        _floor(c, 0.0, floor, 1.0, 1.0, _hex(args, "wood", "E0B07A"))
    if ground in ("wood", "tiles") and floor < 1.0:
        c.rrect(0.0, floor - 0.015, 1.0, floor + 0.003, 0.0, (255, 255, 255),
                _darker(base, 0.2), _lw(c, 2))
    if "houses" in args:
        # Little houses along the horizon, each its own colour.
        n = int(_num(args, "houses", 5))
        walls = [(255, 204, 128), (244, 143, 177), (129, 212, 250),
                 (197, 225, 165), (255, 241, 118)]
        roofs = [(229, 115, 115), (121, 134, 203), (255, 138, 101),
                 (77, 182, 172), (186, 104, 200)]
        for k in range(n):
            x = (k + 0.5) / n
            hw = 0.045 + 0.012 * (k % 2)
            hh = hw * w / h * (1.0 + 0.25 * (k % 3))
            y1 = floor + 0.01
            y0 = y1 - hh
            col = walls[k % len(walls)]
            c.rrect(x - hw, y0, x + hw, y1, 0.005, col, _darker(col, 0.3),
                    _lw(c, 3))
            c.poly([(x - hw - 0.012, y0 + 0.002), (x + hw + 0.012, y0 + 0.002),
                    (x, y0 - hw * 0.9 * w / h)], roofs[k % len(roofs)],
                   _darker(roofs[k % len(roofs)], 0.3), _lw(c, 3))
            c.rrect(x - hw * 0.25, y1 - hh * 0.45, x + hw * 0.25, y1, 0.004,
                    _darker(col, 0.35))
            c.rrect(x + hw * 0.4, y0 + hh * 0.2, x + hw * 0.8,
                    y0 + hh * 0.45, 0.003, (179, 229, 252),
                    _darker(col, 0.3), _lw(c, 2))
    if "flowers" in args:
        n = int(_num(args, "flowers", 20))
        petals = [(255, 255, 255), (255, 213, 79), (244, 143, 177),
                  (206, 147, 216)]
        for k in range(n):
            x = (k * 0.618034) % 1.0
            y = floor + 0.03 + ((k * 0.381966 * 3.7) % 1.0) * (0.95 - floor)
            col = petals[k % len(petals)]
            for a in range(5):
                r = math.radians(a * 72)
                c.ellipse(x + math.cos(r) * 0.009, y + math.sin(r) * 0.009 * w / h,
                          0.007, 0.007 * w / h, col)
            c.ellipse(x, y, 0.005, 0.005 * w / h, (255, 160, 0))
    if "confetti" in args:
        n = int(_num(args, "confetti", 60))
        colors = [(239, 83, 80), (255, 202, 40), (102, 187, 106),
                  (66, 165, 245), (171, 71, 188), (255, 255, 255)]
        for k in range(n):
            x = (k * 0.618034 + 0.1) % 1.0
            y = ((k * 0.7548777 + 0.3) % 1.0) * floor
            col = colors[k % len(colors)]
            if k % 3 == 0:
                c.ellipse(x, y, 0.008, 0.008 * w / h, col)
            else:
                a = math.radians(k * 47)
                dx, dy = math.cos(a) * 0.014, math.sin(a) * 0.014 * w / h
                c.line([(x - dx, y - dy), (x + dx, y + dy)], col, _lw(c, 7))
    if "bunting" in args:
        y = _num(args, "bunting", 0.1)
        colors = [(239, 83, 80), (255, 202, 40), (102, 187, 106),
                  (66, 165, 245), (171, 71, 188)]
        n = 11
        sag = 0.03
        c.line([(k / 40, y + sag * math.sin(math.pi * ((k / 40 * 2) % 1.0)))
                for k in range(41)], (140, 110, 90), _lw(c, 3))
        for k in range(n):
            x = (k + 0.5) / n
            yy = y + sag * math.sin(math.pi * ((x * 2) % 1.0))
            c.poly([(x - 0.035, yy), (x + 0.035, yy), (x, yy + 0.06)],
                   colors[k % len(colors)])
    for x in _pairs(args, "balloons", "") if args.get("balloons") else []:
        colors = [(244, 143, 177), (129, 212, 250), (255, 213, 79)]
        for k, (dx, dy) in enumerate(((-0.04, 0.02), (0.03, 0.0),
                                      (0.0, 0.06))):
            bx, by = x + dx, 0.3 + dy
            col = colors[k]
            c.line([(bx, by + 0.045), (x, 0.5)], (150, 130, 120), _lw(c, 2))
            c.ellipse(bx, by, 0.045, 0.045 * 1.2 * w / h, col,
                      _darker(col, 0.25), _lw(c, 3))
            c.ellipse(bx - 0.015, by - 0.02, 0.01, 0.015 * w / h,
                      (255, 255, 255, 180))
    return c.done()


# ---------------------------------------------------------------------------
# The school bag
# ---------------------------------------------------------------------------

def _stitches(c, x0, y0, x1, y1, color, px=6):
    """A dashed seam just inside a box."""
    step = 3 * px
    for (ax, ay), (bx, by) in (((x0, y0), (x1, y0)), ((x1, y0), (x1, y1)),
                               ((x1, y1), (x0, y1)), ((x0, y1), (x0, y0))):
        length = math.hypot((bx - ax) * c.w, (by - ay) * c.h)
        n = max(1, int(length // step))
        for k in range(n):
            t0, t1 = k / n, (k + 0.5) / n
            c.line([(ax + (bx - ax) * t0, ay + (by - ay) * t0),
                    (ax + (bx - ax) * t1, ay + (by - ay) * t1)], color,
                   _lw(c, px * 0.5))


@drawing("bag-panel")
def bag_panel(w, h, base, args):
    """A soft fabric card that the open bag and its things lie on, with a
    stitched seam round it."""
    c = Canvas(w, h, ss=2)
    dark = _darker(base, 0.3)
    c.rrect(0.01, 0.015, 0.99, 0.985, 0.1, (0, 0, 0, 40))
    c.rrect(0.005, 0.005, 0.985, 0.975, 0.1, base, dark, _lw(c, 5))
    _stitches(c, 0.05, 0.04, 0.94, 0.94, _darker(base, 0.2), 8)
    return c.done()


@drawing("bag-pocket")
def bag_pocket(w, h, base, args):
    """A pocket of a school bag seen from the front, open at the top along
    a zip (`open=yes`: the dark inside shows; things packed lie over it),
    or closed with its zip pull."""
    c = Canvas(w, h)
    dark = _darker(base, 0.35)
    line = _lw(c, 4)
    c.rrect(0.02, 0.05, 0.98, 0.97, 0.12, base, dark, line)
    _stitches(c, 0.07, 0.14, 0.93, 0.9, _light(base, 0.45), 5)
    zy = 0.2 if args.get("open") == "yes" else 0.3
    if args.get("open") == "yes":
        c.rrect(0.08, 0.08, 0.92, zy + 0.06, 0.06, _darker(base, 0.6))
    teeth = (200, 200, 205)
    n = 18
    for k in range(n + 1):
        x = 0.1 + 0.8 * k / n
        c.line([(x, zy - 0.02), (x, zy + 0.02)], teeth, _lw(c, 3))
    c.line([(0.1, zy), (0.9, zy)], _darker(base, 0.2), _lw(c, 2))
    px = 0.78
    c.rrect(px - 0.03, zy, px + 0.03, zy + 0.2 * w / h * 0.5 + 0.05, 0.02,
            (230, 200, 90), _darker((230, 200, 90), 0.35), _lw(c, 2))
    return c.done()


@drawing("tool-panel")
def tool_panel(w, h, base, args):
    """The tall tray the tool buttons sit in: a rounded board in `base`
    colour with a white inner rim, soft stripes and a shadow."""
    c = Canvas(w, h, ss=2)
    dark = _darker(base, 0.35)
    c.rrect(0.03, 0.008, 0.99, 0.995, 0.2, (0, 0, 0, 45))
    c.rrect(0.01, 0.004, 0.96, 0.99, 0.2, base, dark, _lw(c, 5))
    c.rrect(0.08, 0.012, 0.89, 0.982, 0.15, _light(base, 0.35),
            (255, 255, 255), _lw(c, 5))
    for k in range(1, 12):
        y = k / 12
        c.line([(0.12, y), (0.85, y - 0.02)], _light(base, 0.55), _lw(c, 6))
    return c.done()


@drawing("foam")
def foam(w, h, base, args):
    """A little heap of soap bubbles: round puffs with a pale rim and a
    shine, so many of them together make a soft foam."""
    c = Canvas(w, h)
    rim = (222, 236, 250, 255)
    puffs = [(0.3, 0.58, 0.24), (0.55, 0.45, 0.3), (0.75, 0.62, 0.22),
             (0.5, 0.7, 0.22)]
    k = w / h
    for x, y, r in puffs:
        c.ellipse(x, y, r + 0.015, (r + 0.015) * k, rim)
    for x, y, r in puffs:
        c.ellipse(x, y, r, r * k, _rgba(base, 245))
    for x, y, r in puffs[:3]:
        c.ellipse(x - r * 0.35, y - r * 0.35 * k, r * 0.18, r * 0.18 * k,
                  (205, 230, 250))
    return c.done()


@drawing("picture-frame")
def picture_frame(w, h, base, args):
    """A golden picture frame round the whole picture, open in the middle:
    a rounded moulding `border` (of the shorter side) wide with an inner
    bevel, and little stars and hearts along it."""
    from PIL import Image, ImageChops, ImageDraw
    c = Canvas(w, h, ss=2)
    t = _num(args, "border", 0.14) * min(w, h)
    tx, ty = t / w, t / h
    dark = _darker(base, 0.35)
    c.rrect(0.003, 0.003, 0.997, 0.997, 0.12 * min(w, h) / w, base, dark,
            _lw(c, 6))
    c.rrect(tx * 0.25, ty * 0.25, 1 - tx * 0.25, 1 - ty * 0.25,
            0.09 * min(w, h) / w, _light(base, 0.35))
    c.rrect(tx * 0.45, ty * 0.45, 1 - tx * 0.45, 1 - ty * 0.45,
            0.07 * min(w, h) / w, base)
    c.rrect(tx * 0.85, ty * 0.85, 1 - tx * 0.85, 1 - ty * 0.85,
            0.05 * min(w, h) / w, _darker(base, 0.15))
    # Ornaments along the moulding.
    marks = []
    n_x, n_y = 6, 8
    for k in range(n_x):
        x = (k + 0.5) / n_x
        marks += [(x, ty * 0.47, k), (x, 1 - ty * 0.47, k + 1)]
    for k in range(1, n_y - 1):
        y = (k + 0.5) / n_y
        marks += [(tx * 0.47, y, k + 1), (1 - tx * 0.47, y, k)]
    colors = [(239, 83, 80), (236, 64, 122)]
    for x, y, k in marks:
        r = t * 0.16
        col = colors[(k // 2) % len(colors)]
        if k % 2:
            pts = []
            for j in range(10):
                a = math.radians(-90 + j * 36)
                rr = r if j % 2 == 0 else r * 0.45
                pts.append((x + math.cos(a) * rr / w, y + math.sin(a) * rr / h))
            c.poly(pts, (255, 249, 196), dark, _lw(c, 2))
        else:
            heart = [(x + r / w * math.sin(a) ** 3,
                      y - r / h * (13 * math.cos(a) - 5 * math.cos(2 * a)
                                   - 2 * math.cos(3 * a) - math.cos(4 * a))
                      / 16) for a in (j * math.pi / 30 for j in range(60))]
            c.poly(heart, col)
    hole = Image.new("L", c.img.size, 0)
    x0, y0 = c.px(tx, ty)
    x1, y1 = c.px(1 - tx, 1 - ty)
    ImageDraw.Draw(hole).rounded_rectangle(
        [x0, y0, x1, y1], radius=0.05 * min(w, h) * c.s, fill=255)
    c.img.putalpha(ImageChops.subtract(c.img.getchannel("A"), hole))
    return c.done()
