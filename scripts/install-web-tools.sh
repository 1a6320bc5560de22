#!/usr/bin/env bash
# Installs the Debian packages the browser build and its test need: emscripten (with node), the tools
# that unpack Debian source packages, and the headless browser the test drives.
# Idempotent: does nothing (not even apt-get update) when everything is present.
set -euo pipefail
PKGS=(emscripten nodejs dpkg-dev xz-utils cmake ninja-build make python3 chromium brotli)
source "$(dirname "${BASH_SOURCE[0]}")/apt-install.sh"
apt_install_missing install-web-tools "${PKGS[@]}"
