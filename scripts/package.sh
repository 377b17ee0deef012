#!/usr/bin/env bash
# Builds the Debian package quillbox_VERSION_ARCH.deb from the default preset's build (installed
# below /usr, its binary stripped) and prints its path. Install it with
#   sudo apt install ./quillbox_*.deb
# Usage: scripts/package.sh [OUTDIR]      (default: the project's root)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-.}")
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target quillbox quillbox-docs >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config build/default/CPackConfig.cmake -B "$work" >/dev/null
mkdir -p "$out"
deb=$(ls "$work"/quillbox_*.deb)
mv -f "$deb" "$out/"
echo "$out/$(basename "$deb")"
