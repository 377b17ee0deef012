#!/usr/bin/env bash
# The processing run (`quillbox process` with the default rule: every attachment filed, hashed,
# removed and recorded in a comment and info file, each mail rewritten safely) over a generated
# Maildir, side by side with munpack (batched) and ripmime extracting the same Maildir. Prints
# wall time, MB/s of input, mails/s and peak memory. Several --mails values show whether memory
# stays flat as the folder grows.
#
#   bench/run_process_bench.sh [--mails 2000[,20000]] [--attachment-kb-per-mail 250] [--seed 1]
#                              [--repeated-names SHARE] [--work DIR] [--keep] [--quillbox BINARY]
#
# --repeated-names gives that share of the attachments one of the names real mail repeats
# (image001.png, ATT00001.txt, invoice.pdf), so that many land in one folder under one name.
# Without --quillbox the program is built in Release in build/bench first.
# Everything lives in quillbox-process-bench under --work (default $TMPDIR or /tmp) and is
# removed at the end. With --keep the generated Maildirs stay there, in
# m<MAILS>-kb<KB>-s<SEED>-r<SHARE>, and the next run with --keep and the same options reuses
# them (100,000 mails of 25 KB take 5.2 GB and minutes to generate); the tools always run on
# copies of them, and a run without --keep removes them.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
mails_list=2000
per_mail_kb=250
seed=1
repeated=0
work=${TMPDIR:-/tmp}
keep=
quillbox=
while [ $# -gt 0 ]; do
  case $1 in
    --mails) mails_list=$2; shift 2 ;;
    --attachment-kb-per-mail) per_mail_kb=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --repeated-names) repeated=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --quillbox) quillbox=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
. "$repo/bench/bench_common.sh"
bench_need munpack ripmime /usr/bin/time python3
if [ -n "$keep" ]; then
  work=$(bench_keptdir "$work" quillbox-process-bench)
  # What one run makes beside the kept sets goes at its end.
  trap 'rm -rf "$work"/run' EXIT
  scratch=$work/run
else
  work=$(bench_workdir "$work" quillbox-process-bench)
  trap 'rm -rf "$work"' EXIT
  scratch=$work
fi
mkdir -p "$scratch"

bench_quillbox

# timed NAME MAILS BYTES CMD...: one timed run; prints a row.
timed() {
  local name=$1 mails=$2 bytes=$3 t0 t1 secs kb
  shift 3
  sync
  t0=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$scratch/time" "$@" >"$scratch/log" 2>&1 || {
    local rc=$?
    # xargs says 123 when munpack found nothing to unpack in some mail
    [ "$rc" -eq 123 ] || { cat "$scratch/log" >&2; return "$rc"; }
  }
  t1=$(date +%s.%N)
  secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }')
  kb=$(tail -n 1 "$scratch/time")
  awk -v n="$name" -v m="$mails" -v b="$bytes" -v s="$secs" -v k="$kb" 'BEGIN {
    printf "%-10s %7d %9.1f %8.2f %9.1f %9.0f %9.1f\n", n, m, b / 1e6, s, b / 1e6 / s, m / s, k / 1024 }'
}

IFS=, read -r -a counts <<<"$mails_list"
printf "%-10s %7s %9s %8s %9s %9s %9s\n" tool mails "input MB" seconds "MB/s" "mails/s" "peak MB"
for mails in "${counts[@]}"; do
  kept=$work/m$mails-kb$per_mail_kb-s$seed-r$repeated
  set_dir=$scratch/m$mails
  [ -n "$keep" ] || kept=$set_dir
  if [ ! -f "$kept/complete" ]; then
    rm -rf "$kept/maildir"
    mb=$((mails * per_mail_kb * 4 / 3 / 1000))
    python3 "$repo/bench/gen_maildir.py" "$kept/maildir" --mails "$mails" --attachment-mb "$mb" \
      --seed "$seed" --repeated-names "$repeated" >/dev/null
    touch "$kept/complete"
  fi
  mkdir -p "$set_dir"
  maildir=$kept/maildir
  bytes=$(find "$maildir/cur" "$maildir/new" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
  find "$maildir/cur" "$maildir/new" -type f -print0 >"$set_dir/list"

  rm -rf "$set_dir/out" && mkdir -p "$set_dir/out"
  timed munpack "$mails" "$bytes" xargs -0 -a "$set_dir/list" munpack -q -C "$set_dir/out"
  rm -rf "$set_dir/out" && mkdir -p "$set_dir/out"
  timed ripmime "$mails" "$bytes" ripmime -i "$maildir/cur" -d "$set_dir/out"
  rm -rf "$set_dir/out"

  # Quillbox in a home of its own, on a copy named Bench so its Inbox is "\\Bench\Inbox".
  home=$set_dir/home
  mkdir -p "$home"
  cp -a "$maildir" "$set_dir/Bench"
  timed quillbox "$mails" "$bytes" env HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_DATA_HOME="$home/.local/share" XDG_DOCUMENTS_DIR="$home/Documents" \
    "$quillbox" --store "$set_dir/Bench" process --folder '\\Bench\Inbox'
  echo "           quillbox says: $(grep -v '^ ' "$scratch/log" | tail -n 1)"
  rm -rf "$set_dir"
done
