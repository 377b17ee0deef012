# What the benchmark scripts share; sourced after each has read its options.

# bench_need TOOL...: stops with a hint when a tool is missing.
bench_need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh" >&2; exit 1; }
  done
}

# bench_workdir PARENT NAME: prints PARENT/NAME as an absolute path, emptied and created; it must
# lie outside the source tree ($repo).
bench_workdir() {
  local dir
  dir=$(cd "$1" && pwd)/$2
  case $dir/ in "$repo"/*) echo "--work must lie outside the source tree" >&2; exit 2 ;; esac
  rm -rf "$dir"
  mkdir -p "$dir"
  echo "$dir"
}

# bench_keptdir PARENT NAME: prints PARENT/NAME as an absolute path, created and left as it is
# (for sets kept between runs); it must lie outside the source tree ($repo).
bench_keptdir() {
  local dir
  dir=$(cd "$1" && pwd)/$2
  case $dir/ in "$repo"/*) echo "--work must lie outside the source tree" >&2; exit 2 ;; esac
  mkdir -p "$dir"
  echo "$dir"
}

# bench_quillbox: sets $quillbox to a Release build of the program in build/bench unless
# --quillbox named one.
bench_quillbox() {
  [ -n "$quillbox" ] && return
  local build=$repo/build/bench
  echo "building quillbox (Release) in $build ..." >&2
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target quillbox >/dev/null
  quillbox=$build/apps/quillbox/quillbox
}
