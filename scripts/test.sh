#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer preset, and runs every test in
# both. Pass a preset name to build and test only that one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
presets=("${@:-default}")
[ $# -eq 0 ] && presets=(default asan)
for preset in "${presets[@]}"; do
  echo "=== preset $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$(nproc)"
done
