#!/usr/bin/env bash
# Fetches the vector emoji art set the asset pack draws its props from (the npm package
# @twemoji/svg, one pinned version) into a cache folder outside the repository:
#   scripts/fetch-art.sh [DEST]
# DEST defaults to ${XDG_CACHE_HOME:-~/.cache}/pebbletown/twemoji-svg-<version>. Nothing happens when
# DEST already holds the package. A failed fetch (no npm, no network) prints one warning and exits 0:
# the generator then draws plain shapes and says so in the build output and in the pack's CREDITS.txt
# (with PEBBLE_ASSET_STRICT=ON, as ./test.sh builds, the missing art fails the build instead).
set -u
PKG="@twemoji/svg"
VERSION="15.0.0"
DEST="${1:-${XDG_CACHE_HOME:-$HOME/.cache}/pebbletown/twemoji-svg-$VERSION}"

[ -f "$DEST/package.json" ] && exit 0
if ! command -v npm >/dev/null 2>&1; then
  echo "fetch-art: warning: npm is not installed (scripts/install-deps.sh installs it); the asset pack uses plain shapes for its props"
  exit 0
fi
parent="$(dirname "$DEST")"
mkdir -p "$parent" || { echo "fetch-art: cannot create $parent"; exit 0; }
work="$(mktemp -d "$parent/.fetch-XXXXXX")" || exit 0
trap 'rm -rf "$work"' EXIT
# npm checks the tarball against the registry's integrity hash.
if ! (cd "$work" && timeout 180 npm pack --silent --fetch-retries=1 --fetch-timeout=30000 \
        "$PKG@$VERSION" >/dev/null 2>"$work/npm.log"); then
  why="$(grep -v '^\s*$' "$work/npm.log" | tail -n 1)"
  echo "fetch-art: warning: could not fetch $PKG@$VERSION (${why:-npm failed}); the asset pack uses plain shapes for its props"
  exit 0
fi
if ! tar xzf "$work"/*.tgz -C "$work" || [ ! -f "$work/package/package.json" ]; then
  echo "fetch-art: warning: the $PKG@$VERSION tarball did not unpack; the asset pack uses plain shapes for its props"
  exit 0
fi
# A rename, so a reader never sees a half-unpacked folder. Another build fetching at the same time may
# have put its copy there first; that copy is as good.
[ -f "$DEST/package.json" ] && exit 0
rm -rf "$DEST"
if mv -T "$work/package" "$DEST" 2>/dev/null; then
  echo "fetch-art: $PKG@$VERSION in $DEST"
fi
exit 0
