#!/usr/bin/env bash
# Builds quillbox and runs its main job. Without arguments it processes a sample mailbox
# (written on first use under $XDG_DATA_HOME/quillbox/Sample), shows where the attachments were
# filed and the top of a processed mail. With arguments they go to quillbox as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target quillbox >/dev/null
quillbox=build/default/apps/quillbox/quillbox
if [ $# -gt 0 ]; then exec "$quillbox" "$@"; fi

# The documents folder as the desktop names it; the filed attachments live below it.
config=${XDG_CONFIG_HOME:-$HOME/.config}
docs=${XDG_DOCUMENTS_DIR:-}
if [ -z "$docs" ] && [ -f "$config/user-dirs.dirs" ]; then
  docs=$(. "$config/user-dirs.dirs" && echo "${XDG_DOCUMENTS_DIR:-}")
fi
docs=${docs:-$HOME/Documents}
files=$docs/Korvex/Quillbox

data=${XDG_DATA_HOME:-$HOME/.local/share}
sample=$data/quillbox/Sample
# Two runs started at once on a fresh profile: one writes the sample and its settings, the other
# waits for it. The sample is built beside its place and moved there whole.
mkdir -p "$data/quillbox"
exec 9>"$data/quillbox/sample.lock"
flock 9
if [ ! -d "$sample/cur" ]; then
  rm -rf "$sample.new"
  scripts/sample-mailbox.sh "$sample.new"
  # The supplier's invoices go to a folder of their own: a recipient entry with one rule.
  entry='Recipients\invoices@northwind.example'
  list=$("$quillbox" settings get Recipients RecipientList)
  case ";$list;" in
    *";invoices@northwind.example;"*) ;;
    *) "$quillbox" settings set Recipients RecipientList \
      "${list:-All (default settings)};invoices@northwind.example" ;;
  esac
  "$quillbox" settings set "$entry\\ReceiveSettings" ReceiveCheckBoxAttachmentsBiggerAs True
  "$quillbox" settings set "$entry\\SwapOutRules" Rules Invoices
  rule="$entry\\SwapOutRules\\Invoices"
  "$quillbox" settings set "$rule" ReceiveSwapOutTextBoxFileNamePattern '*.pdf'
  "$quillbox" settings set "$rule" ReceiveSwapOutComboBoxAction 0
  "$quillbox" settings set "$rule" ReceiveSwapOutTextBoxSaveFolder "$files/Invoices/"
  mv -T "$sample.new" "$sample"
fi
exec 9>&-

marker=$(mktemp)
trap 'rm -f "$marker"' EXIT

echo "== quillbox process --folder '\\\\Sample\\Inbox' (sample mailbox: $sample)"
status=0
"$quillbox" --store "$sample" process --folder '\\Sample\Inbox' || status=$?

echo
echo "== attachments filed by this run (below $files)"
if [ -d "$files" ]; then
  find "$files" -type f -newer "$marker" ! -name '*.log' ! -name '~*' -printf '  %P\n' | sort
fi
processed=$(grep -l -m1 'Quillbox.txt' "$sample"/cur/* 2>/dev/null | head -n 1 || true)
if [ -n "$processed" ]; then
  echo
  echo "== top of a processed mail ($processed)"
  head -n 40 "$processed"
fi
exit "$status"
