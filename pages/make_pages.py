#!/usr/bin/python3
"""Writes the game's own pages into a folder: the privacy page and its style as they are, and the about
page with the asset pack's CREDITS.txt and the copyright file (every licence's text) put in
(HTML-escaped).

Usage: make_pages.py PAGES_SOURCE_DIR CREDITS_TXT OUT_DIR [COPYRIGHT]
"""
import html
import os
import shutil
import sys


def main():
    source, credits, out = sys.argv[1:4]
    copyright_file = sys.argv[4] if len(sys.argv) > 4 else None
    os.makedirs(out, exist_ok=True)
    try:
        with open(credits, encoding="utf-8") as f:
            text = f.read().strip()
    except OSError as e:
        # The pack is made before the pages; without it the page says so rather than failing the build.
        print("make_pages.py: cannot read %s (%s); the about page lists no credits" % (credits, e), file=sys.stderr)
        text = "The picture pack's credits were not found when this page was made."
    licences = "The licence texts are in the game's copyright file (share/doc/pebbletown/copyright)."
    if copyright_file:
        try:
            with open(copyright_file, encoding="utf-8") as f:
                licences = f.read().strip()
        except OSError as e:
            print("make_pages.py: cannot read %s (%s); the about page names the licences only" % (copyright_file, e),
                  file=sys.stderr)
    with open(os.path.join(source, "about.html.in"), encoding="utf-8") as f:
        about = f.read().replace("@CREDITS@", html.escape(text)).replace("@LICENCES@", html.escape(licences))
    with open(os.path.join(out, "about.html"), "w", encoding="utf-8") as f:
        f.write(about)
    for name in ("privacy.html", "pages.css"):
        shutil.copyfile(os.path.join(source, name), os.path.join(out, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
