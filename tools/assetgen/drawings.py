"""Pictures the generator draws itself: the characters in layered parts, their
faces, hair and clothes, and the furniture of the screens.

Each drawing is a function (w, h, base colour) -> RGBA PIL image of exactly
w x h.  Coordinates below are fractions of the picture (0, 0 top left), so a
drawing keeps its look at whatever size the manifest asks for.
"""

import math

DRAWINGS = {}


def drawing(name):
    def register(fn):
        DRAWINGS[name] = fn
        return fn
    return register


def _mix(c, other, t):
    return tuple(round(a + (b - a) * t) for a, b in zip(c, other))


def _rgba(c, a=255):
    return tuple(c) + (a,)


# The photo wall's ten places, as the level table (app/Levels.h) lays out the
# level photos
# (window fractions from the bottom left, x and y scale, clockwise degrees).
# A photo is a whole window picture shrunk by its scale.
PHOTO_PLACES = [
    ((0.167447, 0.846875), 0.29, 0.29, 10),
    ((0.518735, 0.844792), 0.29, 0.29, -10),
    ((0.839726, 0.853125), 0.29, 0.29, 10),
    ((0.139344, 0.548958), 0.29, 0.29, -4),
    ((0.373239, 0.549583), 0.22, 0.29, 5),
    ((0.5968, 0.551041), 0.25, 0.29, 5),
    ((0.884075, 0.565624), 0.29, 0.29, 5),
    ((0.190866, 0.266667), 0.29, 0.29, -10),
    ((0.514051, 0.234375), 0.29, 0.29, 10),
    ((0.824746, 0.25625), 0.29, 0.29, -10),
]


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


@drawing("photo-wall")
def photo_wall(w, h, base):
    """A papered wall drawn above the photos: each place has a white mount,
    a soft shadow and a strip of tape, and is open where the photo lies."""
    from PIL import Image, ImageDraw, ImageFilter
    s = 2
    W, H = w * s, h * s
    img = Image.new("RGBA", (W, H), _rgba(_mix(base, (255, 255, 255), 0.45)))
    dr = ImageDraw.Draw(img)
    stripe = _rgba(_mix(base, (255, 255, 255), 0.3))
    step = max(8, W // 16)
    for x in range(0, W, step):
        dr.rectangle([x, 0, x + step // 3, H], fill=stripe)
    shadow = Image.new("L", (W, H), 0)
    sd = ImageDraw.Draw(shadow)
    for place in PHOTO_PLACES:
        pts = photo_corners(W, H, place, grow=16 * s)
        sd.polygon([(x + 4 * s, y + 8 * s) for x, y in pts], fill=120)
    shadow = shadow.filter(ImageFilter.GaussianBlur(8 * s))
    img.alpha_composite(Image.merge("RGBA", [Image.new("L", (W, H), 60)] * 3
                                    + [shadow]))
    dr = ImageDraw.Draw(img)
    tape = (255, 243, 190, 220)
    for place in PHOTO_PLACES:
        dr.polygon(photo_corners(W, H, place, grow=16 * s),
                   fill=(255, 255, 255, 255))
    for place in PHOTO_PLACES:
        top = photo_corners(W, H, place, grow=16 * s)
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
    for place in PHOTO_PLACES:
        # The opening is 2 pixels larger than the photo, so no edge of a
        # photo is ever covered.
        dr.polygon(photo_corners(W, H, place, grow=2 * s), fill=(0, 0, 0, 0))
    # A box filter keeps the openings exactly clear (no ringing into them).
    return img.reduce(s)
