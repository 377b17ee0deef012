#!/usr/bin/env bash
# Builds quillbox and runs its main job on the default mail store (created on first start under
# $XDG_DATA_HOME/quillbox/Mail). Extra arguments go to quillbox.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target quillbox >/dev/null
if [ $# -eq 0 ]; then set -- folders; fi
exec build/default/apps/quillbox/quillbox "$@"
