#!/usr/bin/env bash
# Relinking after moving the attachments folder (`quillbox relink`: every file moved, every
# processed mail's comment and info file rewritten safely, a journal kept) over the benchmark
# Maildir after a processing run, side by side with that processing run. Prints wall time,
# mails/s, peak memory and the share of the time spent not computing (waiting for the disk).
#
#   bench/run_relink_bench.sh [--mails 2000] [--attachment-kb-per-mail 250] [--seed 1]
#                             [--work DIR] [--quillbox BINARY]
#
# Without --quillbox the program is built in Release in build/bench first.
# Everything lives in quillbox-relink-bench under --work (default $TMPDIR or /tmp) and is
# removed at the end.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
mails=2000
per_mail_kb=250
seed=1
work=${TMPDIR:-/tmp}
quillbox=
while [ $# -gt 0 ]; do
  case $1 in
    --mails) mails=$2; shift 2 ;;
    --attachment-kb-per-mail) per_mail_kb=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --quillbox) quillbox=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
. "$repo/bench/bench_common.sh"
bench_need /usr/bin/time python3
work=$(bench_workdir "$work" quillbox-relink-bench)
trap 'rm -rf "$work"' EXIT

bench_quillbox

home=$work/home
mkdir -p "$home"
run=(env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
  XDG_DOCUMENTS_DIR="$home/Documents" "$quillbox" --store "$work/Bench")

# timed NAME CMD...: one timed run; prints a row.
timed() {
  local name=$1 t0 t1
  shift
  sync
  t0=$(date +%s.%N)
  /usr/bin/time -f '%M %U %S' -o "$work/time" "$@" >"$work/log" 2>&1 || {
    cat "$work/log" >&2
    return 1
  }
  t1=$(date +%s.%N)
  read -r kb user sys < <(tail -n 1 "$work/time")
  awk -v n="$name" -v m="$mails" -v a="$t0" -v b="$t1" -v k="$kb" -v u="$user" -v s="$sys" 'BEGIN {
    w = b - a; idle = 1 - (u + s) / w; if (idle < 0) idle = 0
    printf "%-10s %7d %8.2f %9.0f %9.1f %9.0f%%\n", n, m, w, m / w, k / 1024, idle * 100 }'
}

mb=$((mails * per_mail_kb * 4 / 3 / 1000))
python3 "$repo/bench/gen_maildir.py" "$work/Bench" --mails "$mails" --attachment-mb "$mb" \
  --seed "$seed" >/dev/null

printf "%-10s %7s %8s %9s %9s %10s\n" run mails seconds "mails/s" "peak MB" "not CPU"
timed process "${run[@]}" process --folder '\\Bench\Inbox'
echo "           quillbox says: $(grep -v '^ ' "$work/log" | tail -n 1)"
timed relink "${run[@]}" relink --from "$home/Documents/Korvex/Quillbox" --to "$work/Moved" \
  --folder '\\Bench\Inbox'
echo "           quillbox says: $(grep -v '^relink:' "$work/log" | tail -n 1)"
left=$(find "$home/Documents/Korvex/Quillbox" -type f | wc -l)
moved=$(find "$work/Moved" -type f | wc -l)
echo "           files moved: $moved, left in the old folder: $left"
