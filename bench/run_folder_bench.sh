#!/usr/bin/env bash
# Counting and restricting a large folder: `quillbox folders` (every folder's items sorted by
# ReceivedTime, counted, and restricted to the mails with attachments) over a generated
# Maildir of small mails, first without the store's summary cache file ("cold": every mail
# parsed, the cache written), then again with it ("warm"). Prints wall time and peak memory.
#
#   bench/run_folder_bench.sh [--mails 100000] [--seed 1] [--work DIR] [--keep]
#                             [--quillbox BINARY] [--runs 2]
#
# The Maildir is generated once into quillbox-folder-bench/m<MAILS> under --work (default
# $TMPDIR or /tmp); with --keep it stays there and the next run with --keep reuses it
# (100,000 mails take a few minutes to generate and about 700 MB).
# Without --quillbox the program is built in Release in build/bench first.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
mails=100000
seed=1
work=${TMPDIR:-/tmp}
keep=
runs=2
quillbox=
while [ $# -gt 0 ]; do
  case $1 in
    --mails) mails=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --runs) runs=$2; shift 2 ;;
    --quillbox) quillbox=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
. "$repo/bench/bench_common.sh"
bench_need /usr/bin/time python3
work=$(bench_keptdir "$work" quillbox-folder-bench)
set_dir=$work/m$mails-s$seed
if [ -z "$keep" ]; then
  rm -rf "$work"
  trap 'rm -rf "$work"' EXIT
fi
bench_quillbox

if [ ! -f "$set_dir/complete" ]; then
  rm -rf "$set_dir"
  mkdir -p "$set_dir"
  # Small mails: 1 to 3 KB of attachments each, 0 to 4 of them (most mails have some).
  python3 "$repo/bench/gen_maildir.py" "$set_dir/Bench" --mails "$mails" \
    --attachment-mb "$((mails * 3 / 1000))" --min-kb 1 --max-kb 3 --seed "$seed" >/dev/null
  touch "$set_dir/complete"
fi
maildir=$set_dir/Bench
home=$set_dir/home
mkdir -p "$home"

# timed NAME CMD...: one timed run; prints a row and what the command said last.
timed() {
  local name=$1 t0 t1 secs kb
  shift
  t0=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$work/time" "$@" >"$work/log" 2>&1 || { cat "$work/log" >&2; return 1; }
  t1=$(date +%s.%N)
  secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }')
  kb=$(tail -n 1 "$work/time")
  printf "%-26s %8d %8s %9.1f   %s\n" "$name" "$mails" "$secs" "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')" \
    "$(grep -v '^ ' "$work/log" | tail -n 1)"
}

qb=(env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
  XDG_DOCUMENTS_DIR="$home/Documents" "$quillbox" --store "$maildir")

printf "%-26s %8s %8s %9s   %s\n" what mails seconds "peak MB" "output"
rm -f "$maildir"/quillbox-summaries*
timed "folders, no cache file" "${qb[@]}" folders
for ((i = 1; i <= runs; ++i)); do timed "folders, warm" "${qb[@]}" folders; done
