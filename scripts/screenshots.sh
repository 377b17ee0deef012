#!/usr/bin/env bash
# Renders every form of the add-in, a message box, an input box and the host's windows (the main
# window with the ribbon, a mail window, a compose window) as PNG pictures, in German and
# English, at 96 and at 192 DPI, offscreen (no display needed):
#   scripts/screenshots.sh OUTDIR   ->   OUTDIR/{96,192}dpi/{de,en}/frmSwapOut-PageAction.png ...
# The forms are listed in tests/linux/qt/screenshots/Screenshots.cpp.
set -euo pipefail
out=${1:?usage: scripts/screenshots.sh OUTDIR}
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target qb_qt_screenshots >/dev/null
shots=build/default/tests/linux/qt/qb_qt_screenshots
# A screen as large as a desktop's: Qt narrows message boxes on the small default one.
screen=$(mktemp)
trap 'rm -f "$screen"' EXIT
status=0
for dpi in 96 192; do
  printf '{"screens":[{"name":"shots","x":0,"y":0,"width":1920,"height":1200,"logicalDpi":%d,"logicalBaseDpi":96,"dpr":1}]}\n' \
    "$dpi" >"$screen"
  for lang in de en; do
    QT_QPA_PLATFORM="offscreen:configfile=$screen" "$shots" "$out/${dpi}dpi/$lang" "$lang" \
      2> >(grep -v 'propagateSizeHints' >&2) || status=1
  done
done
echo "pictures in $out"
exit "$status"
