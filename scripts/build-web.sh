#!/usr/bin/env bash
# Builds the browser version into build-web/ (the page, its service worker and manifest, the icons, the
# program and its two asset packs): the emscripten libraries first (scripts/web-deps.sh, cached), then the game with
# emcmake into build-emscripten/.
# The start pack carries the desktop build's list of each level's first pictures (`pebbletown
# --list-first-screens`, which only the desktop program runs): made fresh in that build when it is there
# (PEBBLE_DESKTOP_BUILD, default build/; ./test.sh makes it first), else the page reads nothing ahead.
# Environment: JOBS (default: all cores), PEBBLE_WEB_CACHE (see scripts/web-deps.sh), PEBBLE_DESKTOP_BUILD.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${JOBS:-$(nproc)}"
# The asset pack is generated with the same tools as the desktop build's.
"$root/scripts/install-deps.sh"
"$root/scripts/web-deps.sh"
desktop="${PEBBLE_DESKTOP_BUILD:-$root/build}"
first_screens=""
if [ -f "$desktop/build.ninja" ] && ninja -C "$desktop" -j"$jobs" first_screens >/dev/null; then
  first_screens="$(cd "$desktop" && pwd)/first-screens.txt"
else
  echo "build-web: no desktop build in $desktop to list the levels' first pictures; the page reads nothing ahead"
fi
export EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs
emcmake cmake -S "$root" -B "$root/build-emscripten" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPEBBLE_WERROR=ON \
  -DBUILD_TESTING=OFF -DPEBBLE_BENCH=OFF -DPEBBLE_WEB_PREFIX="$("$root/scripts/web-deps.sh" --prefix)" \
  -DCMAKE_FIND_ROOT_PATH="$("$root/scripts/web-deps.sh" --prefix)" -DPEBBLE_FIRST_SCREENS="$first_screens" >/dev/null
ninja -C "$root/build-emscripten" -j"$jobs" pebbletown_page
echo "build-web: $root/build-web"
