#!/usr/bin/python3
"""Writes the game's own pages into a folder: the privacy page and its style as they are, and the about
page with the asset pack's CREDITS.txt put in (HTML-escaped).

Usage: make_pages.py PAGES_SOURCE_DIR CREDITS_TXT OUT_DIR
"""
import html
import os
import shutil
import sys


def main():
    source, credits, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    try:
        with open(credits, encoding="utf-8") as f:
            text = f.read().strip()
    except OSError as e:
        # The pack is made before the pages; without it the page says so rather than failing the build.
        print("make_pages.py: cannot read %s (%s); the about page lists no credits" % (credits, e), file=sys.stderr)
        text = "The picture pack's credits were not found when this page was made."
    with open(os.path.join(source, "about.html.in"), encoding="utf-8") as f:
        about = f.read().replace("@CREDITS@", html.escape(text))
    with open(os.path.join(out, "about.html"), "w", encoding="utf-8") as f:
        f.write(about)
    for name in ("privacy.html", "pages.css"):
        shutil.copyfile(os.path.join(source, name), os.path.join(out, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
