#!/usr/bin/env bash
# `cmake --install` to a temporary prefix (through DESTDIR, as a package build does) and the
# installed program run from there with the build and source trees out of sight: its layout,
# the paths written at install time, `--help` of every command against the manual page, the
# usage error, a processing run on a small Maildir, and the completion scripts.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(realpath "${1:?build dir}")
source=$(realpath "${2:?source dir}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# Staged through DESTDIR, as a package is built: the layout and the paths written at install
# time name the prefix, not the staging folder or the build tree.
prefix=/opt/quillbox-test
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log"; exit 1; }
for file in bin/quillbox share/quillbox/machine.reg share/quillbox/style.css \
  share/applications/quillbox.desktop share/icons/hicolor/scalable/apps/quillbox.svg \
  lib/systemd/user/quillbox-watch.service share/man/man1/quillbox.1.gz \
  share/bash-completion/completions/quillbox share/zsh/vendor-completions/_quillbox; do
  [ -f "$stage$prefix/$file" ] || fail "not installed: $file"
done
unit=$stage$prefix/lib/systemd/user/quillbox-watch.service
grep -qx "ExecStart=$prefix/bin/quillbox watch" "$unit" ||
  fail "the service's ExecStart: $(grep ExecStart "$unit")"
grep -qx "\"InstallPath\"=\"$prefix/share/quillbox/\"" "$stage$prefix/share/quillbox/machine.reg" ||
  fail "machine.reg's InstallPath: $(grep InstallPath "$stage$prefix/share/quillbox/machine.reg")"
strip -o "$work/stripped" "$stage$prefix/bin/quillbox"
if grep -rlF -e "$build" -e "$stage" "$stage" "$work/stripped" | grep -v '/bin/quillbox$'; then
  fail "the files above name the build tree or the staging folder"
fi

# Installed to a prefix of its own, to run from there.
inst=$work/prefix
cmake --install "$build" --prefix "$inst" >"$work/install.log" || { cat "$work/install.log"; exit 1; }

# The sample mailbox, written before the source tree goes out of sight.
home=$work/home
mkdir -p "$home"
"$source/scripts/sample-mailbox.sh" "$work/Sample" >/dev/null

# The checks that run with the installed program alone (the build and source trees hidden
# behind empty folders where a mount namespace can be had, as root on CI).
cat >"$work/installed.sh" <<'CHECKS'
set -uo pipefail
inst=$1 work=$2 build=$3 source=$4
status=0
fail() { echo "FAIL: $*"; status=1; }
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_DOCUMENTS_DIR=$work/home/Documents PATH=$inst/bin:/usr/bin:/bin LANG=C.UTF-8
unset QUILLBOX_MACHINE_REG
if [ -n "${HIDE:-}" ]; then
  mount -t tmpfs -o size=1m none "$build" && mount -t tmpfs -o size=1m none "$source" ||
    { echo "cannot hide the build tree"; exit 1; }
  [ ! -e "$build/CMakeCache.txt" ] || { echo "the build tree is still in sight"; exit 1; }
fi
[ "$(command -v quillbox)" = "$inst/bin/quillbox" ] || fail "quillbox is not the installed one"
quillbox --version | grep '^quillbox ' >/dev/null || fail "--version"

# --help of each command says what the manual page says of it.
page=$(MANWIDTH=200 man -l "$inst/share/man/man1/quillbox.1.gz" 2>&1 | col -bx)
flat() { tr -s ' \t\n' '   ' | sed 's/[‐−]/-/g; s/[‘’]/'"'"'/g; s/^ //; s/ $//'; }
pageFlat=$(printf '%s' "$page" | flat)
commands=$(quillbox --help | sed -n '/^Commands:/,/^$/p' | sed -n 's/^  \([a-z-]*\).*/\1/p' | sort -u)
[ -n "$commands" ] || fail "quillbox --help lists no commands"
for command in $commands; do
  help=$(quillbox "$command" --help) || fail "$command --help exits $?"
  helpFlat=$(printf '%s' "$help" | sed '1s/^Usage: //' | flat)
  case "$pageFlat" in
    *"$helpFlat"*) ;;
    *) fail "quillbox $command --help is not what the manual page says:"; echo "$help" ;;
  esac
done
options=$(quillbox --help | sed -n '/^Options:/,/^$/p' | sed 1d | flat)
case "$pageFlat" in *"$options"*) ;; *) fail "the global options differ from the manual page" ;; esac
for section in 'EXIT STATUS' ENVIRONMENT FILES EXAMPLES; do
  grep -q "^$section" <<<"$page" || fail "the manual page has no $section"
done

# An unknown option: the command's usage on one line, exit status 2.
err=$(quillbox folders --bogus 2>&1 >/dev/null); code=$?
[ "$code" = 2 ] || fail "unknown option exits $code"
[ "$err" = "quillbox: unknown option --bogus; usage: quillbox folders [--mails]" ] || fail "usage line: $err"

# A processing run: the attachments filed, the style sheet copied from the program folder.
out=$(quillbox --store "$work/Sample" process --folder '\\Sample\Inbox' 2>&1) ||
  fail "process exits $?: $out"
find "$work/home/Documents/Korvex/Quillbox" -name '*.pdf' | grep . >/dev/null ||
  fail "no PDF filed: $out"
[ -f "$XDG_DATA_HOME/Korvex/Quillbox/style.css" ] ||
  fail "the style sheet was not copied from the program folder"

# Completion: the scripts parse, and bash offers commands, options and the store's folders.
bash -n "$inst/share/bash-completion/completions/quillbox" || fail "bash completion syntax"
if command -v zsh >/dev/null; then
  zsh -n "$inst/share/zsh/vendor-completions/_quillbox" || fail "zsh completion syntax"
else
  echo "zsh is not installed: its completion's syntax is not checked"
fi
offered() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _quillbox
           printf "%s\n" "${COMPREPLY[@]}"' _ "$inst/share/bash-completion/completions/quillbox" "$@"
}
offered quillbox save | grep -x save-mails >/dev/null || fail "completion of a command"
offered quillbox process --sub | grep -x -- --subfolders >/dev/null || fail "completion of an option"
offered quillbox --store "$work/Sample" process --folder "'\\\\Sam" | grep -F 'Sample\\Inbox' >/dev/null ||
  fail "completion of a folder path: $(offered quillbox --store "$work/Sample" process --folder '')"
offered quillbox settings get Op | grep -x Options >/dev/null || fail "completion of a settings section"
exit $status
CHECKS

if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
  HIDE=1 unshare -m bash "$work/installed.sh" "$inst" "$work" "$build" "$source" || status=1
else
  echo "not root: the installed program runs with the build tree in place"
  bash "$work/installed.sh" "$inst" "$work" "$build" "$source" || status=1
fi
exit $status
