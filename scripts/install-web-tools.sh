#!/usr/bin/env bash
# Installs the Debian packages the browser build and its test need: emscripten (with node), the tools
# that unpack Debian source packages, and the headless browser the test drives.
# Idempotent: does nothing (not even apt-get update) when everything is present.
set -euo pipefail
PKGS=(emscripten nodejs dpkg-dev xz-utils cmake ninja-build make python3 chromium)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "install-web-tools: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
