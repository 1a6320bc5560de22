"""The open vector art set the props are drawn from.

The set is an npm package fetched by scripts/fetch-art.sh into a cache
folder outside the repository.  Only sets listed in KNOWN_SETS are used: the
table records the licence of the package and of its artwork and the
attribution the artwork licence asks for, which goes into CREDITS.txt.
"""

import json
import os
import subprocess

# (package name, version) -> what the pack must say about it.  The package
# metadata names the licence of the packaging code; the artwork has its own.
KNOWN_SETS = {
    ("@twemoji/svg", "15.0.0"): {
        "title": "Twemoji",
        "package_licence": "MIT",
        "art_licence": "CC-BY-4.0",
        "credit": (
            "Emoji artwork: Twemoji, Copyright 2019 Twitter, Inc and other "
            "contributors, Copyright 2024 jdecked and other contributors.\n"
            "Licensed under CC-BY 4.0: "
            "https://creativecommons.org/licenses/by/4.0/\n"
            "Taken from the npm package @twemoji/svg 15.0.0 (its packaging "
            "is MIT licensed).\n"
            "Changes: the pictures are rendered at the sizes the game needs, "
            "some stretched, and composed onto cards and shadows."),
    },
}


class ArtSetError(Exception):
    pass


class ArtSet:
    """A checked art set folder: SVG files named by their code points."""

    def __init__(self, folder, name, version, info):
        self.folder = folder
        self.name = name
        self.version = version
        self.info = info

    @property
    def ident(self):
        return "%s@%s" % (self.name, self.version)

    def svg_path(self, code):
        return os.path.join(self.folder, code + ".svg")

    def has(self, code):
        return os.path.isfile(self.svg_path(code))

    def credits(self):
        return ("Pictures\n========\n\n%s %s (%s)\n\n%s\n"
                % (self.info["title"], self.version, self.info["art_licence"],
                   self.info["credit"]))


def open_art_set(folder):
    """Returns the ArtSet in folder, None when the folder holds no package,
    or raises ArtSetError for a package this generator does not know the
    licence of."""
    meta_path = os.path.join(folder, "package.json")
    if not os.path.isfile(meta_path):
        return None
    try:
        with open(meta_path, "r", encoding="utf-8") as f:
            meta = json.load(f)
        name, version = meta["name"], meta["version"]
        licence = meta.get("license")
    except (OSError, ValueError, KeyError, TypeError) as ex:
        raise ArtSetError("cannot read %s: %s" % (meta_path, ex))
    info = KNOWN_SETS.get((name, version))
    if info is None:
        raise ArtSetError(
            "art set %s@%s in %s is not one whose licence this generator "
            "knows (known: %s); refusing to use it"
            % (name, version, folder,
               ", ".join("%s@%s" % k for k in sorted(KNOWN_SETS))))
    if licence != info["package_licence"]:
        raise ArtSetError(
            "art set %s@%s declares licence %r, expected %r; refusing to use it"
            % (name, version, licence, info["package_licence"]))
    return ArtSet(folder, name, version, info)


def render_svg(svg_path, w, h):
    """Renders the SVG into a w x h RGBA PIL image (stretched to the box)."""
    from io import BytesIO
    from PIL import Image
    try:
        png = subprocess.run(
            ["rsvg-convert", "-w", str(w), "-h", str(h), svg_path],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True,
            timeout=60).stdout
    except FileNotFoundError:
        raise ArtSetError("'rsvg-convert' is not installed "
                          "(librsvg2-bin, scripts/install-deps.sh)")
    except subprocess.CalledProcessError as ex:
        raise ArtSetError("rsvg-convert failed on %s: %s" % (
            svg_path, ex.stderr.decode("utf-8", "replace").strip()))
    img = Image.open(BytesIO(png))
    img.load()
    img = img.convert("RGBA")
    if img.size != (w, h):
        img = img.resize((w, h), Image.LANCZOS)
    return img
