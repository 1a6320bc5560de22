#!/usr/bin/env bash
# Builds the libraries the browser build links (SDL2, SDL2_image, SDL2_mixer, pugixml, libdeflate) with
# emscripten from Debian's own source packages, into a cache outside the tree that later runs reuse.
#   scripts/web-deps.sh            install what is missing, fetch and build what is not cached yet
#   scripts/web-deps.sh --prefix   only print the install prefix (for CMake's CMAKE_FIND_ROOT_PATH)
# Environment: PEBBLE_WEB_CACHE (default ~/.cache/pebbletown-web), JOBS (default: all cores).
# emscripten's "ports" would download sources at build time; everything here comes from the same
# Debian archive the machine already installs from.
set -euo pipefail
cache="${PEBBLE_WEB_CACHE:-$HOME/.cache/pebbletown-web}"
prefix="$cache/prefix"
if [ "${1:-}" = "--prefix" ]; then
  echo "$prefix"
  exit 0
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${JOBS:-$(nproc)}"

"$root/scripts/install-web-tools.sh"
# Debian's emcc wrapper runs whatever python3 is first on PATH; its own python is the one it is tested with.
export EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs

# A private apt state holding only the source indexes of the machine's own archives, so the system's
# apt configuration stays untouched.
apt_dir="$cache/apt"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=root")
if [ ! -f "$apt_dir/updated" ]; then
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
  : > "$apt_dir/sources.list"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types:.*\bdeb\b.*$/Types: deb-src/' "$f" > "$apt_dir/sources.list.d/$(basename "$f")"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list > "$apt_dir/sources.list"
  fi
  echo "web-deps: reading the source indexes"
  apt-get "${apt_opts[@]}" -qq update
  touch "$apt_dir/updated"
fi

src="$cache/src"
mkdir -p "$src" "$prefix"
# Fetches and unpacks a Debian source package once; prints its folder.
fetch() {
  local pkg="$1" dir
  dir="$(find "$src" -maxdepth 1 -type d -name "$pkg-[0-9]*" | head -n 1)"
  if [ -z "$dir" ]; then
    (cd "$src" && apt-get "${apt_opts[@]}" -qq source "$pkg" >/dev/null 2>"$src/$pkg.log") || {
      echo "web-deps: cannot fetch the source of $pkg:" >&2; cat "$src/$pkg.log" >&2; exit 1; }
    dir="$(find "$src" -maxdepth 1 -type d -name "$pkg-[0-9]*" | head -n 1)"
  fi
  echo "$dir"
}
# Builds a CMake project with emscripten into the prefix, once per source version.
cmake_build() {
  local pkg="$1" dir stamp
  shift
  dir="$(fetch "$pkg")"
  stamp="$prefix/.built-$(basename "$dir")"
  [ -f "$stamp" ] && return 0
  echo "web-deps: building $(basename "$dir")"
  rm -rf "$cache/build/$pkg"; mkdir -p "$cache/build"
  emcmake cmake -S "$dir" -B "$cache/build/$pkg" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" \
    >"$cache/build/$pkg.log" 2>&1 || { tail -n 40 "$cache/build/$pkg.log" >&2; exit 1; }
  ninja -C "$cache/build/$pkg" -j"$jobs" install >>"$cache/build/$pkg.log" 2>&1 ||
    { tail -n 40 "$cache/build/$pkg.log" >&2; exit 1; }
  touch "$stamp"
}

cmake_build libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
cmake_build libsdl2-image -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=ON \
  -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF \
  -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF -DSDL2IMAGE_PNG_SAVE=OFF -DSDL2IMAGE_JPG_SAVE=OFF
# MP3 through the bundled dr_mp3 and Ogg through the bundled stb_vorbis: no further libraries.
cmake_build libsdl2-mixer -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
  -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_WAVE=ON
cmake_build pugixml -DPUGIXML_BUILD_TESTS=OFF

# libdeflate has a plain Makefile: only its static library and header are needed.
dir="$(fetch libdeflate)"
stamp="$prefix/.built-$(basename "$dir")"
if [ ! -f "$stamp" ]; then
  echo "web-deps: building $(basename "$dir")"
  make -C "$dir" clean >/dev/null 2>&1 || true
  make -C "$dir" -j"$jobs" CC=emcc AR=emar libdeflate.a >"$cache/build-libdeflate.log" 2>&1 ||
    { tail -n 40 "$cache/build-libdeflate.log" >&2; exit 1; }
  mkdir -p "$prefix/lib" "$prefix/include"
  cp "$dir/libdeflate.a" "$prefix/lib/"
  cp "$dir/libdeflate.h" "$prefix/include/"
  touch "$stamp"
fi
echo "web-deps: ready in $prefix"
