#!/usr/bin/env bash
# The mail watcher under a burst: `quillbox watch` runs on a monitored Inbox with the delay set to
# 1 second while a script delivers mails into new/ as fast as it can (each written in tmp/ and
# renamed into new/, as a delivery agent does). Prints the time from the last delivery to the
# last mail processed, mails per second over the whole burst, the peak memory (GNU time -v), the
# memory after idling and after the burst, and the watcher's wake-ups (context switches) over a
# minute of idling before the burst.
#
#   bench/run_watch_bench.sh [--mails 2000] [--idle 60] [--work DIR] [--quillbox BINARY]
#
# Without --quillbox the program is built in Release in build/bench first. Everything lives in
# quillbox-watch-bench under --work (default $TMPDIR or /tmp) and is removed at the end.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
mails=2000
idle=60
work=${TMPDIR:-/tmp}
quillbox=
while [ $# -gt 0 ]; do
  case $1 in
    --mails) mails=$2; shift 2 ;;
    --idle) idle=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --quillbox) quillbox=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
. "$repo/bench/bench_common.sh"
bench_need /usr/bin/time python3
work=$(bench_workdir "$work" quillbox-watch-bench)
mkdir -p "$work/home"
watcher=
cleanup() {
  [ -n "$watcher" ] && kill "$watcher" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

bench_quillbox

home=$work/home
run() {
  env -i HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_DOCUMENTS_DIR="$home/Documents" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}
run "$quillbox" settings set Options OptionsCheckBoxWatchInBox True
run "$quillbox" settings set Options TextBoxDelay 1
run "$quillbox" folders >/dev/null  # creates the profile and its store
inbox=$home/.local/share/quillbox/Mail

# The mails, written beforehand into the store's tmp/ (same file system, so delivery is a rename).
python3 - "$inbox/tmp" "$mails" <<'PY'
import os, sys
out, count = sys.argv[1], int(sys.argv[2])
pdf = b"%PDF-1.4\n" + b"x" * 20000 + b"\n%%EOF\n"
import base64
body = base64.encodebytes(pdf).decode().replace("\n", "\r\n")
for n in range(count):
    mail = (f"From: Anna Berger <anna@example.org>\r\nTo: Erika <erika@example.com>\r\n"
            f"Subject: Burst {n}\r\nDate: Mon, 09 Mar 2009 12:00:00 +0000\r\n"
            f"Message-ID: <burst-{n}@example.org>\r\nMIME-Version: 1.0\r\n"
            f"Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
            f"Content-Type: text/plain; charset=us-ascii\r\n\r\nHello,\r\nthe file.\r\n--b\r\n"
            f"Content-Type: application/pdf; name=\"doc{n}.pdf\"\r\n"
            f"Content-Disposition: attachment; filename=\"doc{n}.pdf\"\r\n"
            f"Content-Transfer-Encoding: base64\r\n\r\n{body}--b--\r\n")
    with open(os.path.join(out, f"burst{n:05d}.bench"), "w", newline="") as f:
        f.write(mail)
PY

log=$work/watch.log
run /usr/bin/time -v -o "$work/time.txt" "$quillbox" watch 2>"$log" &
timer=$!
for _ in $(seq 100); do
  grep -q "watching" "$log" 2>/dev/null && break
  sleep 0.1
done
watcher=$(tr -dc 0-9 < "$home/.local/share/quillbox/watch.lock")  # the watcher names itself
status() { awk -v k="$1" '$1 == k":" {print $2}' "/proc/$watcher/status"; }
switches() { echo $(( $(status voluntary_ctxt_switches) + $(status nonvoluntary_ctxt_switches) )); }

sleep 2
before=$(switches)
cpu_before=$(awk '{print $14 + $15}' "/proc/$watcher/stat")
sleep "$idle"
after=$(switches)
cpu_after=$(awk '{print $14 + $15}' "/proc/$watcher/stat")
rss_idle=$(status VmRSS)

start=$(date +%s.%N)
python3 - "$inbox" <<'PY'
import os, sys
root = sys.argv[1]
for name in sorted(os.listdir(os.path.join(root, "tmp"))):
    if name.endswith(".bench"):
        os.rename(os.path.join(root, "tmp", name), os.path.join(root, "new", name))
PY
delivered=$(date +%s.%N)
while [ "$(grep -c '^quillbox: \(processed\|could not process\)' "$log")" -lt "$mails" ]; do
  if ! kill -0 "$watcher" 2>/dev/null; then echo "the watcher ended early:" >&2; cat "$log" >&2; exit 1; fi
  sleep 0.1
done
done_at=$(date +%s.%N)
rss_after=$(status VmRSS)
kill -TERM "$watcher"
wait "$timer"
watcher=
failed=$(grep -c '^quillbox: could not process' "$log" || true)
filed=$(find "$home/Documents" -name 'doc*.pdf' | wc -l)
peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")

python3 - "$mails" "$start" "$delivered" "$done_at" <<PY
import sys
mails, start, delivered, done = int(sys.argv[1]), *map(float, sys.argv[2:])
print(f"mails delivered:                  {mails} in {delivered - start:.2f} s")
print(f"last delivery to last processed:  {done - delivered:.1f} s")
print(f"first delivery to last processed: {done - start:.1f} s ({mails / (done - start):.1f} mails/s)")
PY
echo "attachments filed:                $filed (mails that failed: $failed)"
echo "peak memory (max RSS):            $peak KB"
echo "memory idle / after the burst:    $rss_idle / $rss_after"
echo "wake-ups over ${idle} s idle:         $((after - before)) context switches, $((cpu_after - cpu_before)) CPU ticks"
