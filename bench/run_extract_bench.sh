#!/usr/bin/env bash
# Extracts every attachment of a generated Maildir with cp -r (the I/O limit), munpack, ripmime
# and Quillbox's own pass (save every attachment, remove it, save the mail), and prints wall
# time, MB/s of input and peak memory side by side. A second, small Maildir with very large
# attachments shows whether memory grows with the attachment size. See bench/README.md.
#
#   bench/run_extract_bench.sh [--mails 2000] [--attachment-mb 500] [--big-mb 100] [--seed 1]
#                              [--work DIR] [--keep]
#
# The Maildirs and every tool's output live in a folder quillbox-extract-bench under --work
# (default: $TMPDIR or /tmp), never in the source tree; it is removed at the end unless --keep is
# given. Kept Maildirs with the same parameters are reused by the next run.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
mails=2000
attachment_mb=500
big_mb=100
seed=1
work=${TMPDIR:-/tmp}
keep=0
while [ $# -gt 0 ]; do
  case $1 in
    --mails) mails=$2; shift 2 ;;
    --attachment-mb) attachment_mb=$2; shift 2 ;;
    --big-mb) big_mb=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

for tool in munpack ripmime /usr/bin/time python3 sha1sum; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh" >&2; exit 1; }
done
work=$(cd "$work" && pwd)/quillbox-extract-bench
case $work/ in "$repo"/*) echo "--work must lie outside the source tree" >&2; exit 2 ;; esac
mkdir -p "$work"

# Room on disk for both Maildirs, one working copy and one tool's output at a time.
need=$(awk -v a="$attachment_mb" -v b="$big_mb" 'BEGIN { printf "%d", (a * 3.5 + b * 8) * 1e6 }')
avail=$(df --output=avail -B1 "$work" | tail -n 1)
if [ "$avail" -lt "$need" ]; then
  echo "only $((avail / 1000000)) MB free under $work, need about $((need / 1000000)) MB" >&2
  exit 1
fi

cleanup() {
  rm -rf "$work/copy" "$work/out" "$work/list" "$work/time" "$work/log" "$work/expected.sha1"
  if [ "$keep" -eq 0 ]; then
    rm -rf "$work/main" "$work/big"
    rmdir "$work" 2>/dev/null || true
  fi
}
trap cleanup EXIT

# --- the Quillbox pass, built on its own so that the normal build's cache is left alone ---------
build=$repo/build/bench
roundtrip=
echo "building the Quillbox pass in $build ..."
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLBOX_BENCH=ON >/dev/null
if cmake --build "$build" --target help | grep -q '^attachment_roundtrip:'; then
  cmake --build "$build" --target attachment_roundtrip >/dev/null
  roundtrip=$build/bench/attachment_roundtrip
else
  echo "attachment_roundtrip is not part of this build; its row is left out" >&2
fi

# --- the Maildirs, generated once (or reused when kept with the same parameters) ---------------
# generate SET ARGS...: $work/SET/maildir and $work/SET/manifest.json
generate() {
  local set=$1
  shift
  if [ -f "$work/$set/manifest.json" ] && [ "$(cat "$work/$set/params")" = "$*" ]; then
    echo "reusing $work/$set/maildir"
    return
  fi
  rm -rf "${work:?}/$set"
  mkdir -p "$work/$set"
  echo "generating $work/$set/maildir ($*) ..."
  python3 "$repo/bench/gen_maildir.py" "$work/$set/maildir" --manifest "$work/$set/manifest.json" \
    "$@" >/dev/null
  echo "$*" >"$work/$set/params"
}
generate main --mails "$mails" --attachment-mb "$attachment_mb" --seed "$seed"
generate big --mails 2 --per-mail 1 --min-kb $((big_mb * 1000000 / 1024)) \
  --max-kb $((big_mb * 1000000 / 1024)) --seed "$seed"

# --- measuring ---------------------------------------------------------------------------------
# Caches cannot be dropped without privileges, so every tool runs once unmeasured first and is
# then measured with the Maildir in the page cache. Dirty pages are flushed by a sync before
# each timed run; the sync right after it is timed on its own ("+sync"), since the other tools
# leave their output in the page cache while Quillbox fsyncs every mail it saves.

# prepare NAME: the untimed set-up; sets cmd to what is timed.
prepare() {
  rm -rf "$work/out" "$work/copy"
  mkdir -p "$work/out"
  case $1 in
    cp) cmd=(cp -r "$maildir" "$work/copy") ;;
    munpack) cmd=(xargs -0 -a "$work/list" munpack -q -C "$work/out") ;;
    # ripmime reads one file per call, or recurses into a directory: its own batch mode
    ripmime) cmd=(ripmime -i "$maildir/cur" -d "$work/out") ;;
    quillbox)
      cp -a "$maildir" "$work/copy"
      cmd=("$roundtrip" "$work/copy" "$work/out") ;;
  esac
}

# run, timed_run: a tool that fails stops the benchmark, except that xargs says 123 when munpack
# found nothing to unpack in a mail, and 124/125 when munpack aborted (it overflows a buffer on
# some long file names): then the row is marked, since munpack skipped the rest of its batch.
check() {
  local rc=$1 tool=$2
  [ "$rc" -eq 0 ] && return 0
  if [ "$tool" = xargs ]; then
    [ "$rc" -eq 123 ] && return 0
    if [ "$rc" -ge 124 ]; then status=aborted; tail -n 2 "$work/log" >&2; return 0; fi
  fi
  cat "$work/log" >&2
  return "$rc"
}
run() { local rc=0; "$@" >"$work/log" 2>&1 || rc=$?; check "$rc" "$1"; }
timed_run() {
  local rc=0
  /usr/bin/time -f '%M %U %S' -o "$work/time" "$@" >"$work/log" 2>&1 || rc=$?
  check "$rc" "$1"
}

# outputs NAME: files written, their bytes, and how many of the generated attachments are among
# them byte for byte (by SHA-1)
outputs() {
  [ "$1" = cp ] && { echo "- - -"; return; }
  local counts intact
  counts=$(find "$work/out" -type f -printf '%s\n' | awk '{ n++; s += $1 } END { print n + 0, s + 0 }')
  intact=$(find "$work/out" -type f -print0 | xargs -0 -r sha1sum | cut -c1-40 | sort -u |
    comm -12 - "$work/expected.sha1" | wc -l)
  echo "$counts $intact"
}

# measure NAME: one warm-up run, then one timed run; appends a row to the table.
measure() {
  local name=$1 t0 t1 t2 secs sync_secs kb cpu
  status=ok
  prepare "$name"
  run "${cmd[@]}"
  prepare "$name"
  sync
  t0=$(date +%s.%N)
  timed_run "${cmd[@]}"
  t1=$(date +%s.%N)
  sync
  t2=$(date +%s.%N)
  secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
  sync_secs=$(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.3f", b - a }')
  read -r kb cpu < <(tail -n 1 "$work/time" | awk '{ print $1, $2 + $3 }')
  [ "$name" = munpack ] && munpack_secs=$secs
  [ "$name" = cp ] && cp_secs=$secs
  rows+=("$name $secs $sync_secs $cpu $kb $(outputs "$name") $status")
  [ "$name" = quillbox ] && check_quillbox
  return 0
}

# The Quillbox pass must keep every mail, its flags, file time, headers and bodies, and leave no
# attachment behind in it.
check_quillbox() {
  local after report rc=0
  after=$(find "$work/copy/cur" "$work/copy/new" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
  echo "  Quillbox pass says: $(paste -sd' ' "$work/log")"
  report=$(python3 "$repo/bench/check_roundtrip.py" "$maildir" "$work/copy" 2>&1) || rc=$?
  echo "  Maildir after the pass: $((after / 1000000)) MB (was $((input_bytes / 1000000)) MB);" \
    "$(tail -n 1 <<<"$report")"
  if [ "$rc" -ne 0 ]; then
    head -n 20 <<<"$report" >&2
    echo "  WARNING: the processed Maildir lost or changed something" >&2
  fi
}

field() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])" "$manifest" "$1"; }

# bench_set SET: every tool over $work/SET/maildir, then the table.
bench_set() {
  maildir=$work/$1/maildir
  manifest=$work/$1/manifest.json
  python3 -c "import json,sys; print('\n'.join(sorted(json.load(open(sys.argv[1]))['sha1'])))" \
    "$manifest" >"$work/expected.sha1"
  find "$maildir/cur" "$maildir/new" -type f -print0 >"$work/list"
  input_bytes=$(find "$maildir/cur" "$maildir/new" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
  set_mails=$(field mails)
  local attachments smallest largest decoded
  attachments=$(field attachments)
  smallest=$(field smallest)
  largest=$(field largest)
  decoded=$(field attachment_bytes)
  rows=()
  echo "measuring $1 (each tool once to warm up, then once timed) ..."
  measure cp
  measure munpack
  measure ripmime
  [ -n "$roundtrip" ] && measure quillbox

  echo
  echo "$1: $set_mails mails, $((input_bytes / 1000000)) MB of message files; $attachments" \
    "attachments of $((smallest / 1024)) KB to $((largest / 1024)) KB, $((decoded / 1000000)) MB decoded"
  printf '%-9s %8s %7s %7s %8s %12s %10s %6s %6s %11s %7s\n' tool seconds '+sync' 'cpu s' \
    'MB/s' 'peak RSS MB' 'x munpack' 'x cp' files 'bytes out' intact
  local row name secs sync_secs cpu kb files bytes intact state
  for row in "${rows[@]}"; do
    read -r name secs sync_secs cpu kb files bytes intact state <<<"$row"
    awk -v n="$name" -v s="$secs" -v y="$sync_secs" -v c="$cpu" -v kb="$kb" -v in_b="$input_bytes" \
      -v mp="$munpack_secs" -v cp="$cp_secs" -v f="$files" -v b="$bytes" -v i="$intact" \
      -v note="$([ "$state" = ok ] || echo "  $state")" 'BEGIN {
        printf "%-9s %8.2f %7.2f %7.2f %8.1f %12.1f %10.2f %6.3f %6s %11s %7s%s\n",
          n, s, y, c, in_b / 1e6 / s, kb / 1024, mp / s, cp / s, f, b, i, note }'
  done
  echo
}

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(uname -sr); MB = 10^6 bytes; warm page cache"
bench_set main
bench_set big
cat <<'EOF'
MB/s: message bytes of the input Maildir per second of wall time (+sync: the flush afterwards).
cpu s: user + system time of the tool; the rest of its wall time it waited, mostly on the disk.
x munpack, x cp: speed relative to munpack and to cp -r (above 1 = faster).
files, bytes out: everything the tool wrote (munpack and ripmime also write the body texts).
intact: generated attachments found byte for byte among the files written (by SHA-1).
EOF
