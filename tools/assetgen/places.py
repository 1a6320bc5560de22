"""Where the game puts its pictures, from the layout export, and drawings'
places given in another picture.

A scene of the export may list its pictures by path ("pictures": a
numbered item's pattern with "%d"): its centre `at`, in world points, or in
the picture named by `in` (points from that picture's bottom-left corner).
With those places and the pictures' sizes, a point given in one picture (as
fractions of it, y down, the way the drawings place things) is found in
another: the manifest's `frame=PATH` writes a drawing's places in the
picture PATH (the body, the face), where the game's placing decides them.
"""

import re


class PlaceError(ValueError):
    pass


def _matches(pattern, path):
    if "%d" not in pattern:
        return pattern == path
    return re.fullmatch(re.escape(pattern).replace("%d", "[0-9]+"),
                        path) is not None


def _entry(pictures, path):
    for pattern, place in pictures.items():
        if _matches(pattern, path):
            return place
    return None


def scene_of(layout, *paths):
    """The name and pictures of the first scene of the export that places
    every one of `paths`, or None."""
    for name, section in layout.items():
        pictures = section.get("pictures") if isinstance(section, dict) \
            else None
        if pictures and all(_entry(pictures, p) for p in paths):
            return name, pictures
    return None


def world_box(pictures, sizes, path):
    """(left, top, w, h) of the picture in world points (y up)."""
    place = _entry(pictures, path)
    if path not in sizes:
        raise PlaceError("no picture '%s' in the manifest" % path)
    w, h = sizes[path]
    x, y = place["at"]
    parent = place.get("in")
    if parent:
        left, top, _, ph = world_box(pictures, sizes, parent)
        x, y = left + x, top - ph + y
    return x - w / 2, y + h / 2, w, h


# How a drawing's place argument converts: x and y are places across and
# down a picture; w and h lengths (of its width, of its height); xy a pair.
KINDS = ("x", "y", "w", "h", "xy")


def _convert(kind, v, frame, box):
    fl, ft, fw, fh = frame
    left, top, w, h = box
    if kind == "x":
        return [(fl + v[0] * fw - left) / w]
    if kind == "y":
        return [(top - (ft - v[0] * fh)) / h]
    if kind == "w":
        return [v[0] * fw / w]
    if kind == "h":
        return [v[0] * fh / h]
    return _convert("x", v[:1], frame, box) + _convert("y", v[1:], frame, box)


def in_frame(layout, sizes, path, frame, args, kinds):
    """`args` of the picture `path` with each value written `@V` (a place in
    the picture `frame`) turned into a place in `path` itself. `kinds` maps
    the drawing's place arguments to their kind (KINDS)."""
    found = scene_of(layout, path, frame)
    if found is None:
        raise PlaceError("no scene of the layout export places both '%s' and "
                         "its frame '%s'" % (path, frame))
    _, pictures = found
    fbox = world_box(pictures, sizes, frame)
    box = world_box(pictures, sizes, path)
    out = dict(args)
    for key, value in args.items():
        if not value.startswith("@"):
            continue
        kind = kinds.get(key)
        if kind is None:
            raise PlaceError("'%s=%s': the drawing has no place argument '%s'"
                             % (key, value, key))
        try:
            v = [float(p) for p in value[1:].split(",")]
        except ValueError:
            raise PlaceError("'%s=%s' is not @NUMBER%s" % (
                key, value, ",NUMBER" if kind == "xy" else ""))
        if len(v) != (2 if kind == "xy" else 1):
            raise PlaceError("'%s=%s' needs %s" % (
                key, value, "two numbers" if kind == "xy" else "one number"))
        out[key] = ",".join("%.4f" % n for n in _convert(kind, v, fbox, box))
    return out
