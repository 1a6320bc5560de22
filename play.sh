#!/usr/bin/env bash
# Installs what is missing, builds Pebble Town and plays it in a window.
#   ./play.sh                               play (mouse = finger, Esc/Backspace = back)
#   ./play.sh --headless --script FILE      replay a script without a window
#   ./play.sh --web [--no-serve]            build the browser version into build-web/ and serve it on
#                                           http://127.0.0.1:8080/ (--no-serve: only build)
# Every argument goes to pebbletown (see ./play.sh --help); paths are taken from where you run it.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"

if [ "${1:-}" = "--web" ]; then
  "$root/scripts/build-web.sh"
  [ "${2:-}" = "--no-serve" ] && exit 0
  exec /usr/bin/python3 "$root/scripts/serve-web.py" --port 8080 "$root/build-web"
fi

# Only what building and playing need; the test toolchain comes with ./test.sh.
"$root/scripts/install-deps.sh"

# A player's build: a newer compiler's new warning must not stop anyone playing (./test.sh keeps
# warnings as errors).
cmake -S "$root" -B "$root/build" -G Ninja -DPEBBLE_WERROR=OFF >/dev/null
ninja -C "$root/build" -j"$(nproc)" pebbletown assets
exec "$root/build/pebbletown" --assets "$root/build/assets" "$@"
