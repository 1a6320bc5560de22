#!/usr/bin/env bash
# Installs the Debian packages Pebble Town needs.
#   scripts/install-deps.sh          what building and playing need (compiler, SDL, the asset generator
#                                    and npm for its art set)
#   scripts/install-deps.sh --test   that and the test toolchain (clang and its fuzzer runtime,
#                                    GoogleTest, Google Benchmark, a JDK for the Java bridge, Xvfb,
#                                    the package checkers: lintian, appstreamcli, desktop-file-validate, man)
# Idempotent: does nothing (not even apt-get update) when everything is present.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev
  libpugixml-dev libdeflate-dev libisal-dev libpng-dev
  python3 python3-pil fonts-dejavu-core fonts-comfortaa librsvg2-bin
  espeak-ng sox lame
)
TEST_PKGS=(
  clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  openjdk-17-jdk-headless
  xvfb xauth libxtst6 x11-utils
  lintian appstream desktop-file-utils man-db
)
for arg in "$@"; do
  case "$arg" in
    --test) PKGS+=("${TEST_PKGS[@]}") ;;
    *) echo "install-deps: unknown option '$arg' (use --test for the test toolchain)" >&2; exit 2 ;;
  esac
done
# The props' art set is fetched with npm (scripts/fetch-art.sh). A machine with an npm of its own (one
# that came with another Node.js) keeps it; anywhere else Debian's npm is installed.
command -v npm >/dev/null 2>&1 || PKGS+=(npm)
source "$(dirname "${BASH_SOURCE[0]}")/apt-install.sh"
apt_install_missing install-deps "${PKGS[@]}"
