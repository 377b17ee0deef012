#!/usr/bin/env bash
# Renders every form of the add-in, a message box and an input box as PNG pictures, in German
# and English, at 96 and at 192 DPI, offscreen (no display needed):
#   scripts/screenshots.sh OUTDIR   ->   OUTDIR/{96,192}dpi/{de,en}/frmSwapOut-PageAction.png ...
# The forms are listed in tests/linux/qt/screenshots/Screenshots.cpp.
set -euo pipefail
out=${1:?usage: scripts/screenshots.sh OUTDIR}
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target qb_qt_screenshots >/dev/null
shots=build/default/tests/linux/qt/qb_qt_screenshots
status=0
for dpi in 96 192; do
  for lang in de en; do
    QT_QPA_PLATFORM=offscreen QT_FONT_DPI=$dpi "$shots" "$out/${dpi}dpi/$lang" "$lang" \
      2> >(grep -v 'propagateSizeHints' >&2) || status=1
  done
done
echo "pictures in $out"
exit "$status"
