#!/usr/bin/env bash
# Saving e-mails (`quillbox save-mails`) over a generated Maildir, as .eml (the complete
# message, byte for byte) and as the body in its own format (.html with its cid: pictures
# beside it, .txt for plain mails), side by side with a plain `cp` of the same message files.
# Prints wall time, CPU time (user + system), MB/s of input, mails/s and peak memory.
#
#   bench/run_save_bench.sh [--mails 2000] [--attachment-kb-per-mail 50] [--seed 1]
#                           [--runs 1] [--work DIR] [--quillbox BINARY]
#
# --runs N times each row N times and prints the fastest run (on a shared machine the others
# mostly measure the wait for a CPU).
#
# Without --quillbox the program is built in Release in build/bench first.
# Everything lives in quillbox-save-bench under --work (default $TMPDIR or /tmp) and is
# removed at the end.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
mails=2000
per_mail_kb=50
seed=1
runs=1
work=${TMPDIR:-/tmp}
quillbox=
while [ $# -gt 0 ]; do
  case $1 in
    --mails) mails=$2; shift 2 ;;
    --attachment-kb-per-mail) per_mail_kb=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --quillbox) quillbox=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
. "$repo/bench/bench_common.sh"
bench_need /usr/bin/time python3
work=$(bench_workdir "$work" quillbox-save-bench)
trap 'rm -rf "$work"' EXIT

bench_quillbox

# timed NAME CMD...: $runs timed runs, after an unmeasured one has warmed the page cache, each
# into an empty folder; prints a row for the fastest and leaves the output of the last in $out.
timed() {
  local name=$1 t0 t1 secs kb cpu files outmb run best=
  shift
  rm -rf "$out" && mkdir -p "$out"
  "$@" >/dev/null 2>&1 || true
  for ((run = 1; run <= runs; run++)); do
    rm -rf "$out" && mkdir -p "$out"
    sync
    t0=$(date +%s.%N)
    /usr/bin/time -f '%M %U %S' -o "$work/time" "$@" >"$work/log" 2>&1 || { cat "$work/log" >&2; return 1; }
    sync
    t1=$(date +%s.%N)
    secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }')
    if [ -z "$best" ] || awk -v s="$secs" -v b="$best" 'BEGIN { exit !(s < b) }'; then
      best=$secs
      kb=$(tail -n 1 "$work/time" | awk '{ print $1 }')
      cpu=$(tail -n 1 "$work/time" | awk '{ printf "%.2f", $2 + $3 }')
    fi
  done
  secs=$best
  files=$(find "$out" -type f | wc -l)
  outmb=$(du -sb "$out" | awk '{ printf "%.1f", $1 / 1e6 }')
  awk -v n="$name" -v m="$mails" -v b="$bytes" -v s="$secs" -v c="$cpu" -v k="$kb" -v f="$files" \
    -v o="$outmb" 'BEGIN {
    printf "%-14s %7d %9.1f %8.2f %6.2f %9.1f %9.0f %9.1f %7d %9s\n", n, m, b / 1e6, s, c, b / 1e6 / s,
      m / s, k / 1024, f, o }'
}

maildir=$work/Bench
mb=$((mails * per_mail_kb * 4 / 3 / 1000))
python3 "$repo/bench/gen_maildir.py" "$maildir" --mails "$mails" --attachment-mb "$mb" \
  --seed "$seed" >/dev/null
rm -f "$maildir"/*.json "$maildir"/manifest* 2>/dev/null || true
bytes=$(find "$maildir/cur" "$maildir/new" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
find "$maildir/cur" "$maildir/new" -type f -print0 >"$work/list"
home=$work/home
mkdir -p "$home"
out=$work/out
# quillbox in a home of its own, on the generated store (named Bench: its Inbox is
# "\\Bench\Inbox").
q=(env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
  XDG_DOCUMENTS_DIR="$home/Documents" "$quillbox" --store "$maildir")

printf "%-14s %7s %9s %8s %6s %9s %9s %9s %7s %9s\n" tool mails "input MB" seconds "cpu s" "MB/s" \
  "mails/s" "peak MB" files "out MB"
timed cp xargs -0 -a "$work/list" cp -t "$out"
timed "quillbox eml" "${q[@]}" save-mails --folder '\\Bench\Inbox' --format eml --to "$out"
echo "               quillbox says: $(grep -v '^ ' "$work/log" | tail -n 1)"
timed "quillbox body" "${q[@]}" save-mails --folder '\\Bench\Inbox' --format body --to "$out"
echo "               quillbox says: $(grep -v '^ ' "$work/log" | tail -n 1)"
echo "               body files: $(find "$out" -name '*.html' | wc -l) .html," \
  "$(find "$out" -name '*.txt' | wc -l) .txt, $(find "$out" -mindepth 2 -type f | wc -l) pictures"
