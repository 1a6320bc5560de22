#!/usr/bin/python3
"""Writes the AppStream metainfo of the game: what software centres show.

Usage: make_metainfo.py CHANGELOG SCREENSHOT_DIR SCREENSHOT_URL OUT

The releases come from the Debian changelog (one <release> per entry, its
bullet points as the release notes), so the versions and dates live in one
place. Each PNG in SCREENSHOT_DIR (taken by the build, in the order of the
SHOTS table) becomes a screenshot whose image is published at
SCREENSHOT_URL/<name> with the picture's own size.
"""

import email.utils
import os
import re
import sys
from xml.sax.saxutils import escape

from pack_index import png_size  # the same folder

APP_ID = "org.pebbletown.pebbletown"
DESKTOP_ID = "pebbletown.desktop"

# Screenshot file (as runner/desktop/screenshots.txt names it) -> caption. The first is the default.
SHOTS = [
    ("main-menu.png", "The main menu"),
    ("level-selection.png", "The levels open one after the other"),
    ("baby-spa.png", "Level 1: a bath for the baby"),
]

# Open Age Rating Service 1.1: every kind of content the game could have, and what it has (none).
# An advertisement request reaches the phone's own Java side only; the desktop and web builds show
# none, so money-advertising is none here.
OARS_NONE = [
    "violence-cartoon", "violence-fantasy", "violence-realistic", "violence-bloodshed",
    "violence-sexual", "violence-desecration", "violence-slavery", "violence-worship",
    "drugs-alcohol", "drugs-narcotics", "drugs-tobacco", "sex-nudity", "sex-themes",
    "sex-homosexuality", "sex-prostitution", "sex-adultery", "sex-appearance",
    "language-profanity", "language-humor", "language-discrimination",
    "social-chat", "social-info", "social-audio", "social-location", "social-contacts",
    "money-purchasing", "money-gambling", "money-advertising",
]


def read_changelog(path):
    """[(version, iso date, [note...])] from a Debian changelog, newest first."""
    releases = []
    version, notes = None, []
    with open(path, encoding="utf-8") as f:
        for line in f:
            head = re.match(r"^\S+ \(([^)]+)\) ", line)
            if head:
                version, notes = head.group(1), []
                continue
            if line.startswith("  * "):
                notes.append(line[4:].strip())
            elif line.startswith("    ") and notes:
                notes[-1] += " " + line.strip()
            elif line.startswith(" -- ") and version:
                stamp = line.split("  ", 1)[1].strip()
                date = email.utils.parsedate_to_datetime(stamp).date().isoformat()
                releases.append((version, date, notes))
                version = None
    if not releases:
        raise ValueError("%s has no entries" % path)
    return releases


def metainfo(releases, shots, url):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!-- Written by runner/desktop/make_metainfo.py; the releases come from the changelog. -->',
           '<component type="desktop-application">',
           '  <id>%s</id>' % APP_ID,
           '  <metadata_license>CC0-1.0</metadata_license>',
           '  <project_license>MIT AND CC-BY-4.0</project_license>',
           '  <name>Pebble Town</name>',
           '  <summary>Look after the characters of a little town</summary>',
           '  <developer_name>Pebble Town developers</developer_name>',
           '  <description>',
           '    <p>A touch game for young children: ten short levels in which the child looks after',
           '    characters. Levels open one after the other, progress survives restarts, and each',
           '    finished level is kept as a photo on a photo wall.</p>',
           '    <ul>',
           '      <li>A bath, feeding a baby and handing it its toys</li>',
           '      <li>Dressing up for a birthday, for school, for the office and for a wedding</li>',
           '      <li>A kitchen, a tidy room and a check-up at the doctor</li>',
           '    </ul>',
           '    <p>Played with the mouse as the finger. No reading needed, no advertisements and',
           '    nothing sent anywhere: progress and photos stay on the computer.</p>',
           '  </description>',
           '  <launchable type="desktop-id">%s</launchable>' % DESKTOP_ID,
           '  <url type="homepage">%s</url>' % escape(url.rsplit("/screenshots", 1)[0] + "/"),
           '  <categories>',
           '    <category>Game</category>',
           '    <category>KidsGame</category>',
           '  </categories>',
           '  <keywords>',
           '    <keyword>children</keyword>',
           '    <keyword>kids</keyword>',
           '    <keyword>dress-up</keyword>',
           '  </keywords>',
           '  <provides>',
           '    <binary>pebbletown</binary>',
           '  </provides>',
           '  <supports>',
           '    <control>pointing</control>',
           '    <control>touch</control>',
           '  </supports>',
           '  <content_rating type="oars-1.1">']
    out += ['    <content_attribute id="%s">none</content_attribute>' % a for a in OARS_NONE]
    out += ['  </content_rating>', '  <screenshots>']
    for i, (name, caption, (w, h)) in enumerate(shots):
        out += ['    <screenshot%s>' % (' type="default"' if i == 0 else ''),
                '      <caption>%s</caption>' % escape(caption),
                '      <image type="source" width="%d" height="%d">%s/%s</image>' % (w, h, escape(url), name),
                '    </screenshot>']
    out += ['  </screenshots>', '  <releases>']
    for version, date, notes in releases:
        out += ['    <release version="%s" date="%s">' % (escape(version), date),
                '      <description>', '        <ul>']
        out += ['          <li>%s</li>' % escape(n) for n in notes]
        out += ['        </ul>', '      </description>', '    </release>']
    out += ['  </releases>', '</component>', '']
    return "\n".join(out)


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    changelog, shot_dir, url, out = argv[1:]
    shots = [(name, caption, png_size(os.path.join(shot_dir, name))) for name, caption in SHOTS]
    text = metainfo(read_changelog(changelog), shots, url.rstrip("/"))
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
