#!/usr/bin/env bash
# Builds the browser version into build-web/ (the page, its service worker and manifest, the icons, the
# program and its two asset packs): the emscripten libraries first (scripts/web-deps.sh, cached), then the game with
# emcmake into build-emscripten/.
# Environment: JOBS (default: all cores), PEBBLE_WEB_CACHE (see scripts/web-deps.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${JOBS:-$(nproc)}"
# The asset pack is generated with the same tools as the desktop build's.
"$root/scripts/install-deps.sh"
"$root/scripts/web-deps.sh"
export EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs
emcmake cmake -S "$root" -B "$root/build-emscripten" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPEBBLE_WERROR=ON \
  -DBUILD_TESTING=OFF -DPEBBLE_BENCH=OFF -DPEBBLE_WEB_PREFIX="$("$root/scripts/web-deps.sh" --prefix)" \
  -DCMAKE_FIND_ROOT_PATH="$("$root/scripts/web-deps.sh" --prefix)" >/dev/null
ninja -C "$root/build-emscripten" -j"$jobs" pebbletown_page
echo "build-web: $root/build-web"
