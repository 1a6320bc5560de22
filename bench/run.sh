#!/usr/bin/env bash
# Runs every benchmark program of a build and prints one table: each figure, its baseline measured in
# the same run, their ratio, the target and whether it is met.
#   bench/run.sh [BUILD_DIR]         (default: build; ./test.sh --bench builds and calls this)
# Environment:
#   BENCH_MIN_TIME     seconds each benchmark runs at least (default 0.5)
#   BENCH_REPETITIONS  runs of each benchmark; the table takes the median (default 3; the memory
#                      figure, ten play-throughs in one process, runs once)
#   BENCH_KEEP=DIR     keep the JSON results and the programs' output in DIR
#   REAL_PROGRAM_WINDOW=1  also play in a window under Xvfb, with the renderer the program chooses and
#                      with OpenGL beside it: the idle menu, level 1, the demo (real time, about 14 minutes);
#                      and, where the browser build and Chromium are at hand, level 1's frame in the page
#                      beside the desktop's (tests/web/web_figures.py --frame-only, under a minute)
#   BENCH_WEB=DIR      the browser build for that row (default: build-web/ of the repository, as
#                      scripts/build-web.sh makes it); build it from the same code as BUILD_DIR
# Exit status: 0 when every program ran (figures that miss their target are shown, not failed on).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
min_time="${BENCH_MIN_TIME:-0.5}"
reps="${BENCH_REPETITIONS:-3}"

if [ -n "${BENCH_KEEP:-}" ]; then
  out="$BENCH_KEEP"
  mkdir -p "$out"
else
  out="$(mktemp -d)"
  trap 'rm -rf "$out"' EXIT
fi

# run NAME REPETITIONS PROGRAM: results go to $out/NAME.json, the program's output to $out/NAME.log.
run() {
  local name="$1" reps="$2"
  shift 2
  if [ ! -x "$1" ]; then
    echo "bench/run.sh: $1 was not built" >&2
    exit 1
  fi
  echo "running $name ..." >&2
  if ! "$@" --benchmark_min_time="$min_time" --benchmark_repetitions="$reps" \
      --benchmark_out="$out/$name.json" --benchmark_out_format=json >"$out/$name.log" 2>&1; then
    echo "bench/run.sh: $name failed; its last lines:" >&2
    tail -n 20 "$out/$name.log" >&2
    exit 1
  fi
}

run png_capture "$reps" "$build/bench/png_capture_bench"
run frame "$reps" "$build/bench/frame_bench"
run game_level "$reps" "$build/bench-game/game_level_bench"
run game_scene_switch "$reps" "$build/bench-game/game_scene_switch_bench"
run game_picture "$reps" "$build/bench-game/game_picture_bench"
run game_runner "$reps" "$build/bench-game/game_runner_bench"
run game_memory 1 "$build/bench-game/game_memory_bench"
echo "running the shipped pebbletown (memory, play-throughs) ..." >&2
/usr/bin/python3 "$here/game/real_program.py" "$build" "$out/real_program.json"
web="${BENCH_WEB:-$here/../build-web}"
if [ "${REAL_PROGRAM_WINDOW:-}" = 1 ] && [ -f "$web/index.html" ]; then
  echo "running level 1 in the page ($web) beside the desktop's ..." >&2
  if ! /usr/bin/python3 "$here/../tests/web/web_figures.py" --web "$web" --runner "$build/pebbletown" \
      --assets "$build/assets" --frame-only --runs 5 --json "$out/page_frame.json" >"$out/page_frame.log" 2>&1; then
    echo "bench/run.sh: the page's frame was not measured (no Chromium?); its last lines:" >&2
    tail -n 5 "$out/page_frame.log" >&2
  fi
fi

/usr/bin/python3 "$here/game/summarize.py" "$out"
