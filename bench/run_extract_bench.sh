#!/usr/bin/env bash
# Extracts every attachment of one generated Maildir with cp -r (the I/O limit), munpack,
# ripmime and Quillbox's own pass, and prints wall time, MB/s of input and peak memory side by
# side. See bench/README.md.
#
#   bench/run_extract_bench.sh [--mails N] [--attachment-mb MB] [--seed S] [--work DIR] [--keep]
#
# The Maildir and every tool's output live under --work (default: $TMPDIR or /tmp), never in the
# source tree; they are removed at the end unless --keep is given. A kept Maildir with the same
# parameters is reused by the next run.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
mails=2000
attachment_mb=500
seed=1
work=${TMPDIR:-/tmp}/quillbox-extract-bench
keep=0
while [ $# -gt 0 ]; do
  case $1 in
    --mails) mails=$2; shift 2 ;;
    --attachment-mb) attachment_mb=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

for tool in munpack ripmime /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh" >&2; exit 1; }
done
case $work in "$repo"|"$repo"/*) echo "--work must lie outside the source tree" >&2; exit 2 ;; esac

# --- room on disk: the Maildir, one working copy and one tool's output at a time -------------
mkdir -p "$work"
need=$(awk -v mb="$attachment_mb" 'BEGIN { printf "%d", mb * 1e6 * 3.5 }')
avail=$(df --output=avail -B1 "$work" | tail -n 1)
if [ "$avail" -lt "$need" ]; then
  echo "only $((avail / 1000000)) MB free under $work, need about $((need / 1000000)) MB" >&2
  exit 1
fi

cleanup() {
  rm -rf "$work/copy" "$work/out" "$work/list" "$work/time" "$work/log" "$work/expected.sha1"
  if [ "$keep" -eq 0 ]; then rm -rf "$work/maildir" "$work/manifest.json" "$work/params"; rmdir "$work" 2>/dev/null || true; fi
}
trap cleanup EXIT

# --- the Quillbox pass, built on its own so the normal build's cache is left alone ------------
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

# --- the Maildir, generated once (or reused when kept with the same parameters) ---------------
maildir=$work/maildir
manifest=$work/manifest.json
params="$mails $attachment_mb $seed"
if [ -f "$manifest" ] && [ "$(cat "$work/params" 2>/dev/null)" = "$params" ]; then
  echo "reusing $maildir"
else
  rm -rf "$maildir" "$manifest"
  echo "generating $mails mails with about $attachment_mb MB of base64 attachments in $maildir ..."
  python3 "$repo/bench/gen_maildir.py" "$maildir" --mails "$mails" --attachment-mb "$attachment_mb" \
    --seed "$seed" --manifest "$manifest" >/dev/null
  echo "$params" >"$work/params"
fi
field() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])" "$manifest" "$1"; }
python3 -c "import json,sys; print('\n'.join(sorted(json.load(open(sys.argv[1]))['sha1'])))" \
  "$manifest" >"$work/expected.sha1"
input_bytes=$(find "$maildir/cur" "$maildir/new" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
expected_attachments=$(field attachments)
expected_bytes=$(field attachment_bytes)
find "$maildir/cur" "$maildir/new" -type f -print0 >"$work/list"

# --- measuring ---------------------------------------------------------------------------------
# Caches cannot be dropped without privileges, so every tool runs once unmeasured first and is
# then measured with the Maildir in the page cache. Dirty pages are flushed by a sync before
# each timed run; the sync right after it is timed on its own ("+sync"), since the other tools
# leave their output in the page cache while Quillbox fsyncs every mail it saves.
declare -a rows
munpack_secs=
cp_secs=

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
status=ok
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
  /usr/bin/time -f '%M' -o "$work/time" "$@" >"$work/log" 2>&1 || rc=$?
  check "$rc" "$1"
}

# measure NAME: one warm-up run, then one timed run; appends a row to the table.
measure() {
  local name=$1 t0 t1 t2 secs sync_secs kb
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
  kb=$(tail -n 1 "$work/time")
  [ "$name" = munpack ] && munpack_secs=$secs
  [ "$name" = cp ] && cp_secs=$secs
  rows+=("$name $secs $sync_secs $kb $(outputs "$name") $status")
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

echo "measuring (each tool once to warm up, then once timed) ..."
measure cp
measure munpack
measure ripmime
if [ -n "$roundtrip" ]; then
  measure quillbox
  # The pass must have kept every mail and left no attachment behind.
  left=$(find "$work/copy/cur" "$work/copy/new" -type f | wc -l)
  [ "$left" -eq "$mails" ] || echo "WARNING: $left mails in the processed Maildir, expected $mails" >&2
  after=$(find "$work/copy/cur" "$work/copy/new" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
  echo "Quillbox pass: $(grep -E '^(mails|attachments|bytes|seconds|MB/s|peak)' "$work/log" | paste -sd' ')"
  echo "Maildir after the pass: $left mails, $((after / 1000000)) MB (was $((input_bytes / 1000000)) MB)"
fi

# --- the table -----------------------------------------------------------------------------------
echo
echo "input: $mails mails, $((input_bytes / 1000000)) MB of message files;" \
  "$expected_attachments attachments, $((expected_bytes / 1000000)) MB decoded" \
  "(10^6 bytes per MB); $(nproc) cores; warm page cache"
printf '%-9s %8s %7s %8s %12s %10s %6s %6s %11s %7s\n' tool seconds '+sync' 'MB/s' 'peak RSS MB' \
  'x munpack' 'x cp' files 'bytes out' intact
for row in "${rows[@]}"; do
  read -r name secs sync_secs kb files bytes intact state <<<"$row"
  awk -v n="$name" -v s="$secs" -v y="$sync_secs" -v kb="$kb" -v in_b="$input_bytes" \
    -v mp="$munpack_secs" -v cp="$cp_secs" -v f="$files" -v b="$bytes" -v i="$intact" \
    -v note="$([ "$state" = ok ] || echo "  $state")" 'BEGIN {
      printf "%-9s %8.2f %7.2f %8.1f %12.1f %10.2f %6.2f %6s %11s %7s%s\n",
        n, s, y, in_b / 1e6 / s, kb / 1024, mp / s, cp / s, f, b, i, note }'
done
echo "x munpack, x cp: speed relative to munpack and to cp -r (above 1 = faster)"
echo "files, bytes out: everything the tool wrote (munpack and ripmime also write body texts);"
echo "intact: generated attachments found byte for byte among them, of $expected_attachments"
