#!/usr/bin/env bash
# Replays the seed corpus of each fuzz target (fuzz/corpus/<target>/) and then fuzzes it for
# SECONDS (default 30) under AddressSanitizer and UndefinedBehaviorSanitizer, two targets at a
# time. Needs the fuzz preset built (cmake --preset fuzz && cmake --build --preset fuzz).
# Fails when any target crashes or breaks one of its properties; the input that did it is kept
# in OUT (default build/fuzz/findings) and named in the output. New corpus entries stay in OUT
# too; fuzz/corpus is never written.
#   scripts/fuzz.sh [SECONDS [TARGET...]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
bin=build/fuzz/fuzz
out=${OUT:-build/fuzz/findings}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
mkdir -p "$out"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run() {
  local target=$1 dict=()
  [ -f "fuzz/$target.dict" ] && dict=("-dict=fuzz/$target.dict")
  mkdir -p "$out/$target/corpus"
  if "$bin/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 \
      -print_final_stats=1 -artifact_prefix="$out/$target/" "${dict[@]}" \
      "$out/$target/corpus" "fuzz/corpus/$target" >"$out/$target/log" 2>&1; then
    echo "fuzz $target: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$out/$target/log" |
      grep -o '[0-9]*$') runs in ${seconds}s, no failure"
  else
    echo "fuzz $target: FAILED, see $out/$target/log"
    grep -E 'ERROR:|property broken|runtime error|Test unit written' "$out/$target/log" | head -5
    return 1
  fi
}

status=0
running=0
for target in "${targets[@]}"; do
  run "$target" &
  running=$((running + 1))
  if [ $running -ge 2 ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while [ $running -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
