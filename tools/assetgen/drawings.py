"""Pictures the generator draws itself: the characters in layered parts, their
faces, hair and clothes, and the furniture of the screens.

Each drawing is a function (w, h, base colour) -> RGBA PIL image of exactly
w x h.  Coordinates below are fractions of the picture (0, 0 top left), so a
drawing keeps its look at whatever size the manifest asks for.
"""

DRAWINGS = {}


def drawing(name):
    def register(fn):
        DRAWINGS[name] = fn
        return fn
    return register
