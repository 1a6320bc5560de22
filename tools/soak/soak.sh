#!/usr/bin/env bash
# Long reliability runs, by hand (CI runs short slices of the same drivers through CTest):
#   monkey  a seeded monkey of 1,000,000 events shared over every scene class, ASan + UBSan build
#   kill    1,000 SIGKILLs while the game stores progress and saves level photos
#   damage  every asset file of the pack replaced in turn by garbage, by nothing, by its first half and
#           (pictures) by a picture of too many pixels,
#           and every damaged settings file of the table
#   fuzz    each fuzz target of fuzz/ to 10,000,000 executions (clang, libFuzzer)
# Usage: tools/soak/soak.sh [monkey|kill|damage|fuzz ...]   (default: all four, in that order)
# Environment: SEED (default: new from the clock, printed), MONKEY_EVENTS (1000000), KILLS (1000),
#   FUZZ_RUNS (10000000), SOAK_BUILD (build-soak-asan), SOAK_FUZZ_BUILD (build-soak-fuzz),
#   JOBS (build jobs, default 4).
# Every step prints its seed; a failing step names the command that reproduces it. Exit 0 when all pass.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT="$PWD"
PY=/usr/bin/python3
JOBS="${JOBS:-4}"
BUILD="${SOAK_BUILD:-build-soak-asan}"
FUZZ_BUILD="${SOAK_FUZZ_BUILD:-build-soak-fuzz}"
SEED="${SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}"
REL="$ROOT/tests/reliability"
steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(monkey kill damage fuzz)
failed=()

say() { printf '\n=== %s\n' "$*"; }

build_game() {
  [ -n "${built:-}" ] && return
  say "ASan + UBSan build in $BUILD"
  cmake -S . -B "$BUILD" -G Ninja -DPEBBLE_WERROR=ON -DPEBBLE_SANITIZE=ON -DPEBBLE_BENCH=OFF >/dev/null
  ninja -C "$BUILD" -j"$JOBS" pebbletown
  built=1
}

# Runs one driver; on failure remembers the step and the command that repeats it.
drive() {
  local step="$1"; shift
  echo "+ $*"
  if ! "$@"; then
    failed+=("$step: $*")
  fi
}

game=(--runner "$ROOT/$BUILD/pebbletown" --assets "$ROOT/$BUILD/assets")
for step in "${steps[@]}"; do
  case "$step" in
    monkey)
      build_game
      say "monkey: ${MONKEY_EVENTS:-1000000} events over every scene, seed $SEED"
      drive monkey "$PY" "$REL/monkey_test.py" "${game[@]}" --events "${MONKEY_EVENTS:-1000000}" --seed "$SEED"
      ;;
    kill)
      build_game
      say "kill: ${KILLS:-1000} kills, seed $SEED"
      drive kill "$PY" "$REL/kill_test.py" "${game[@]}" --kills "${KILLS:-1000}" --seed "$SEED"
      ;;
    damage)
      build_game
      say "damage: the settings table, then every asset file in turn"
      drive damage "$PY" "$REL/damage_test.py" "${game[@]}" settings
      for how in garbage empty truncated oversized; do
        drive damage "$PY" "$REL/damage_test.py" "${game[@]}" assets --all --damage "$how" --seed "$SEED"
      done
      ;;
    fuzz)
      say "fuzz: ${FUZZ_RUNS:-10000000} executions of each target in $FUZZ_BUILD"
      CC=clang CXX=clang++ cmake -S . -B "$FUZZ_BUILD" -G Ninja -DPEBBLE_FUZZ=ON -DPEBBLE_BENCH=OFF \
        -DBUILD_TESTING=OFF >/dev/null
      ninja -C "$FUZZ_BUILD" -j"$JOBS" fuzz_settings fuzz_atlas fuzz_emitter fuzz_script
      pids=()
      for target in settings atlas emitter script; do
        # New inputs go to a scratch folder; the committed corpus is only read.
        scratch="$(mktemp -d)"
        log="$FUZZ_BUILD/soak-$target.log"
        echo "fuzz_$target -> $log"
        "$FUZZ_BUILD/fuzz/fuzz_$target" -runs="${FUZZ_RUNS:-10000000}" -seed="$SEED" -print_final_stats=1 \
          -artifact_prefix="$FUZZ_BUILD/crash-$target-" "$scratch" "fuzz/corpus/$target" >"$log" 2>&1 &
        pids+=("$!:$target:$scratch")
      done
      for entry in "${pids[@]}"; do
        IFS=: read -r pid target scratch <<<"$entry"
        if wait "$pid"; then
          grep -E "^Done [0-9]+ runs|stat::number_of_executed_units" "$FUZZ_BUILD/soak-$target.log" | tail -n 2
        else
          failed+=("fuzz: $FUZZ_BUILD/fuzz/fuzz_$target -seed=$SEED (see $FUZZ_BUILD/soak-$target.log)")
          tail -n 30 "$FUZZ_BUILD/soak-$target.log"
        fi
        rm -rf "$scratch"
      done
      ;;
    *)
      echo "unknown step '$step' (monkey, kill, damage, fuzz)" >&2
      exit 2
      ;;
  esac
done

say "seed $SEED"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED:"
  printf '  %s\n' "${failed[@]}"
  exit 1
fi
echo "all soak steps passed: ${steps[*]}"
