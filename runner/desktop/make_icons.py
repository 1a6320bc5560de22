#!/usr/bin/python3
"""Draws the game's icon (a little house on a hill of pebbles under a blue sky) at the sizes desktops
look for, as OUT/hicolor/NxN/apps/pebbletown.png; with --web, the icons a web page and its manifest
name instead: icon-192.png and icon-512.png (rounded, transparent corners), maskable-192.png and
maskable-512.png (the picture to the edges; the house inside the middle 80 % that every mask keeps),
apple-touch-icon.png (180, square) and favicon.ico (16, 32, 48).

Usage: make_icons.py OUT
       make_icons.py --web OUT
"""

import os
import sys

from PIL import Image, ImageDraw

SIZES = (16, 24, 32, 48, 64, 128, 256, 512)
BIG = 1024  # drawn once this large, then scaled down smoothly


def draw_scene():
    """The picture to the edges, without the rounded corners."""
    scene = Image.new("RGBA", (BIG, BIG))
    d = ImageDraw.Draw(scene)
    for y in range(BIG):  # sky, lighter towards the hill
        t = y / BIG
        d.line([(0, y), (BIG, y)], fill=(int(110 + 120 * t), int(190 + 50 * t), 250, 255))
    d.ellipse((700, 120, 880, 300), fill=(255, 214, 90, 255))                       # sun
    d.ellipse((-300, 620, BIG + 300, 1500), fill=(120, 200, 110, 255))              # hill
    d.rectangle((330, 470, 690, 760), fill=(250, 240, 225, 255))                    # house
    d.polygon([(290, 490), (510, 280), (730, 490)], fill=(220, 90, 80, 255))        # roof
    d.rectangle((465, 600, 555, 760), fill=(150, 100, 70, 255))                     # door
    d.rectangle((370, 530, 440, 600), fill=(140, 200, 240, 255))                    # window
    d.rectangle((580, 530, 650, 600), fill=(140, 200, 240, 255))
    for x, y, r, grey in ((200, 840, 70, 170), (330, 880, 55, 200), (790, 850, 80, 160), (650, 900, 50, 190)):
        d.ellipse((x - r, y - r * 0.7, x + r, y + r * 0.7), fill=(grey, grey, grey + 10, 255))  # pebbles
    return scene


def draw():
    img = Image.new("RGBA", (BIG, BIG), (0, 0, 0, 0))
    mask = Image.new("L", (BIG, BIG), 0)
    ImageDraw.Draw(mask).rounded_rectangle((32, 32, BIG - 32, BIG - 32), radius=200, fill=255)
    img.paste(draw_scene(), (0, 0), mask)
    return img


def web_icons(out):
    os.makedirs(out, exist_ok=True)
    rounded, square = draw(), draw_scene()
    for size in (192, 512):
        rounded.resize((size, size), Image.LANCZOS).save(os.path.join(out, "icon-%d.png" % size), optimize=True)
        square.resize((size, size), Image.LANCZOS).save(os.path.join(out, "maskable-%d.png" % size), optimize=True)
    square.convert("RGB").resize((180, 180), Image.LANCZOS).save(os.path.join(out, "apple-touch-icon.png"), optimize=True)
    rounded.save(os.path.join(out, "favicon.ico"), sizes=[(16, 16), (32, 32), (48, 48)])


def main():
    if sys.argv[1] == "--web":
        web_icons(sys.argv[2])
        return
    out = sys.argv[1]
    big = draw()
    for size in SIZES:
        folder = os.path.join(out, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        big.resize((size, size), Image.LANCZOS).save(os.path.join(folder, "pebbletown.png"), optimize=True)


if __name__ == "__main__":
    main()
