"""The level table of app/Levels.h as the tests read it: one row per level, in order.

Only the standard library; the tests import it from tests/ (sys.path) under /usr/bin/python3.
"""

import collections
import os
import re

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
_NUM = r"(-?[0-9.]+)f?"
# {n, "FirstScene", {icon x, y}, {{photo x, y}, z, scale x, scale y, degrees}, interstitial}
_ROW = re.compile(r'\{\s*(\d+),\s*"(\w+)",\s*\{%s,\s*%s\},\s*\{\{%s,\s*%s\},\s*(-?\d+),\s*%s,\s*%s,\s*%s\},'
                  r'\s*(true|false)\s*\}' % ((_NUM,) * 7))

Row = collections.namedtuple("Row", "number first_scene icon photo_at photo_z photo_scale photo_degrees "
                                    "start_interstitial")


def rows(source=SOURCE):
    """The rows of the level table, in order; raises ValueError when the table cannot be read whole."""
    with open(os.path.join(source, "app", "Levels.h"), encoding="utf-8") as f:
        text = f.read()
    count = re.search(r"kLevelCount\s*=\s*(\d+)\s*;", text)
    table = text[text.index("kLevelRows[] = {"):]
    table = table[:table.index("\n};")]
    found = []
    for m in _ROW.finditer(table):
        g = m.groups()
        found.append(Row(int(g[0]), g[1], (float(g[2]), float(g[3])), (float(g[4]), float(g[5])), int(g[6]),
                         (float(g[7]), float(g[8])), float(g[9]), g[10] == "true"))
    if not count or len(found) != int(count.group(1)) or [r.number for r in found] != list(range(1, len(found) + 1)):
        raise ValueError("app/Levels.h: the level table does not read as %s numbered rows"
                         % (count.group(1) if count else "kLevelCount"))
    return found


def count(source=SOURCE):
    """How many levels the game has."""
    return len(rows(source))
