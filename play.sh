#!/usr/bin/env bash
# Installs what is missing, builds Pebble Town and plays it in a window.
#   ./play.sh                               play (mouse = finger, Esc/Backspace = back)
#   ./play.sh --headless --script FILE      replay a script without a window
# Every argument goes to pebbletown (see ./play.sh --help).
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
if [ -z "${JAVA_HOME:-}" ] && command -v javac >/dev/null; then
  JAVA_HOME="$(dirname "$(dirname "$(readlink -f "$(command -v javac)")")")"
  export JAVA_HOME
fi

cmake -S . -B build -G Ninja -DPEBBLE_WERROR=ON >/dev/null
ninja -C build -j"$(nproc)" pebbletown assets
exec build/pebbletown --assets build/assets "$@"
