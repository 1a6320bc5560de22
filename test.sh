#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#   1. normal build (warnings are errors, strict asset pack), the browser build (build-web/) + all tests
#   2. AddressSanitizer + UndefinedBehaviorSanitizer build + all tests
#   3. a ThreadSanitizer build (build-tsan/) of the picture worker's and the shell's tests and a whole
#      headless game
#   4. the fuzz targets (clang, libFuzzer), about 30 s each over their corpus
#   5. a monkey of 100,000 events under the sanitizers, with a new seed each run (printed)
# ./test.sh --bench builds and runs the benchmarks instead.
# Environment: JOBS (default: all cores), FUZZ_SECONDS (default 30), MONKEY_SEED (default: random),
# MONKEY_EVENTS (default 100000).
set -euo pipefail
cd "$(dirname "$0")"
JOBS="${JOBS:-$(nproc)}"

scripts/install-deps.sh --test
if [ -z "${JAVA_HOME:-}" ] && command -v javac >/dev/null; then
  JAVA_HOME="$(dirname "$(dirname "$(readlink -f "$(command -v javac)")")")"
  export JAVA_HOME
fi
step() { printf '\n=== %s\n' "$*"; }

if [ "${1:-}" = "--bench" ]; then
  step "benchmarks"
  cmake -S . -B build -G Ninja -DPEBBLE_WERROR=ON -DPEBBLE_BENCH=ON >/dev/null
  ninja -C build -j"$JOBS"
  if [ -x bench/run.sh ]; then
    exec bench/run.sh build
  fi
  found=0
  for b in build/bench/*; do
    if [ -f "$b" ] && [ -x "$b" ]; then found=1; "$b"; fi
  done
  [ "$found" = 1 ] || { echo "no benchmarks were built"; exit 1; }
  exit 0
fi

step "build (warnings as errors)"
cmake -S . -B build -G Ninja -DPEBBLE_WERROR=ON -DBUILD_TESTING=ON -DPEBBLE_REQUIRE_TEST_TOOLS=ON -DPEBBLE_ASSET_STRICT=ON
ninja -C build -j"$JOBS"
step "browser build (emscripten; the tests play it in a headless Chromium)"
JOBS="$JOBS" scripts/build-web.sh
step "tests"
(cd build && ctest -j"$JOBS" --output-on-failure)

step "sanitizer build (ASan + UBSan)"
cmake -S . -B build-asan -G Ninja -DPEBBLE_WERROR=ON -DPEBBLE_REQUIRE_TEST_TOOLS=ON -DPEBBLE_SANITIZE=ON -DPEBBLE_BENCH=OFF -DPEBBLE_ASSET_STRICT=ON
ninja -C build-asan -j"$JOBS"
step "tests under the sanitizers"
(cd build-asan && ctest -j"$JOBS" --output-on-failure)

step "thread sanitizer: the picture worker's and shell's tests, a whole headless game"
cmake -S . -B build-tsan -G Ninja -DPEBBLE_WERROR=ON -DPEBBLE_REQUIRE_TEST_TOOLS=ON -DPEBBLE_SANITIZE_THREAD=ON -DPEBBLE_BENCH=OFF >/dev/null
ninja -C build-tsan -j"$JOBS" pebbletown engine_media_tests shell_test
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
build-tsan/tests/engine_media/engine_media_tests --gtest_filter='PictureWorker*:Png*:Picture*:Render*:Canvas*' --gtest_brief=1
SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy build-tsan/tests/shell/shell_test --gtest_brief=1
build-tsan/pebbletown --headless --demo --assets build-tsan/assets >/dev/null
unset TSAN_OPTIONS

step "fuzzers"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DPEBBLE_FUZZ=ON -DPEBBLE_BENCH=OFF -DBUILD_TESTING=OFF
ninja -C build-fuzz -j"$JOBS" fuzz_settings fuzz_atlas fuzz_emitter fuzz_script fuzz_png fuzz_sound
for target in settings atlas emitter script png sound; do
  # New inputs go to a scratch folder; the committed corpus is only read.
  scratch="$(mktemp -d)"
  echo "fuzz_$target for ${FUZZ_SECONDS:-30} s"
  LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp" build-fuzz/fuzz/fuzz_$target -max_total_time="${FUZZ_SECONDS:-30}" -print_final_stats=1 \
    -artifact_prefix="build-fuzz/crash-$target-" "$scratch" "fuzz/corpus/$target" \
    $(ls -d "build-fuzz/fuzz/corpus/$target" 2>/dev/null) 2>&1 | tail -n 12
  rm -rf "$scratch"
done

step "monkey under the sanitizers"
seed="${MONKEY_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}"
events="${MONKEY_EVENTS:-100000}"
echo "monkey seed: $seed  (again: MONKEY_SEED=$seed ./test.sh)"
data="$(mktemp -d)"
build-asan/pebbletown --headless --assets build-asan/assets --data-dir "$data" \
  --set-setting level=10 --monkey "$events" --monkey-seed "$seed" --trace "$data/trace.jsonl" 2>"$data/stderr.txt" || {
  status=$?
  echo "monkey failed with status $status (seed $seed); last lines:"
  tail -n 30 "$data/stderr.txt"
  tail -n 5 "$data/trace.jsonl"
  exit 1
}
tail -n 1 "$data/trace.jsonl"
rm -rf "$data"
step "all tests passed"
