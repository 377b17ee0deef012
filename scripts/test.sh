#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer preset and runs every test in
# both, then builds the fuzz targets (clang, libFuzzer) and gives each its seed corpus and 30
# seconds of fuzzing (scripts/fuzz.sh). Pass preset names to build and test only those.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
presets=("$@")
[ $# -eq 0 ] && presets=(default asan fuzz)
for preset in "${presets[@]}"; do
  echo "=== preset $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  if [ "$preset" = fuzz ]; then
    scripts/fuzz.sh 30
  else
    ctest --preset "$preset" -j "$(nproc)"
  fi
done
