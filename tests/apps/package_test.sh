#!/usr/bin/env bash
# The Debian package made from the build tree: its files, its control fields, lintian's verdict,
# and, as root, what dpkg makes of it: installed, run (a processing run in a temporary HOME),
# installed over itself, removed and purged, while the HOME's settings, mail and filed files
# stay where they are.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(realpath "${1:?build dir}")
source=$(realpath "${2:?source dir}")
work=$(mktemp -d)
installed=
cleanup() {
  [ -n "$installed" ] && dpkg -P quillbox >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/cpack/quillbox_*.deb)

files=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||')
for file in usr/bin/quillbox usr/share/quillbox/machine.reg usr/share/quillbox/style.css \
  usr/share/man/man1/quillbox.1.gz usr/lib/systemd/user/quillbox-watch.service \
  usr/share/applications/quillbox.desktop usr/share/icons/hicolor/scalable/apps/quillbox.svg \
  usr/share/bash-completion/completions/quillbox usr/share/zsh/vendor-completions/_quillbox \
  usr/share/doc/quillbox/copyright usr/share/doc/quillbox/changelog.gz; do
  grep -qx "$file" <<<"$files" || fail "not in the package: $file"
done
outside=$(grep -v '^usr/' <<<"$files")
[ -z "$outside" ] || fail "files outside /usr: $outside"
depends=$(dpkg-deb -f "$deb" Depends)
for package in libgmime-3.0-0 libqt6widgets6 libcups2 libsqlite3-0 libssl3 qt6-qpa-plugins; do
  grep -q "\b$package\b" <<<"$depends" || fail "Depends lacks $package: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = unrtf ] || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
# Nothing runs at install or removal: no maintainer script can reach a home folder.
scripts=$(dpkg-deb -I "$deb" | grep -E '^ +[0-9]+ bytes.* (preinst|postinst|prerm|postrm|config)$')
[ -z "$scripts" ] || fail "maintainer scripts: $scripts"
grep -F "$(dpkg-deb -f "$deb" Version)" <<<"$(zcat -f <(dpkg-deb --fsys-tarfile "$deb" |
  tar -xO ./usr/share/doc/quillbox/changelog.gz) | head -n1)" >/dev/null ||
  fail "the changelog's version is not the package's"

if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
  grep -v 'running with root privileges' "$work/lintian.log" | sed 's/^/lintian: /'
  ! grep -q '^E:' "$work/lintian.log" || fail "lintian reports errors"
else
  echo "lintian is not installed: the package is not checked by it"
fi

if [ "$(id -u)" != 0 ]; then
  echo "not root: the package is not installed (dpkg -i needs root)"
  exit $status
fi
if dpkg-query -W -f='${Status}' quillbox 2>/dev/null | grep -q 'install ok'; then
  echo "quillbox is installed on this system already: it is left as it is, not tested over"
  exit $status
fi

home=$work/home
mkdir -p "$home"
run() {
  env -i HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_DOCUMENTS_DIR="$home/Documents" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }
installed=1
run quillbox --version | grep -q '^quillbox ' || fail "the installed quillbox --version"
[ "$(run man -w quillbox)" = /usr/share/man/man1/quillbox.1.gz ] || fail "man -w quillbox: $(run man -w quillbox 2>&1)"
"$source/scripts/sample-mailbox.sh" "$home/Sample" >/dev/null
run quillbox --store "$home/Sample" process --folder '\\Sample\Inbox' >"$work/process.log" 2>&1 ||
  { cat "$work/process.log"; fail "the installed quillbox process"; }
run quillbox settings set General PackageTest kept || fail "settings set"
snapshot() {
  (cd "$home" && find .config .local Documents Sample -type f ! -name '*-wal' ! -name '*-shm' \
    -exec md5sum {} + | sort -k2)
}
before=$(snapshot)
grep -q 'Documents/Korvex/Quillbox/.*\.pdf$' <<<"$before" || fail "nothing filed: $(cat "$work/process.log")"

dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "installing over itself"; }
[ "$(run quillbox settings get General PackageTest)" = kept ] || fail "the setting is gone after reinstalling"
dpkg -r quillbox >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r"; }
[ ! -e /usr/bin/quillbox ] || fail "/usr/bin/quillbox is still there after removal"
dpkg -P quillbox >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -P"; }
installed=
[ "$(snapshot)" = "$before" ] || fail "removing the package changed the HOME: $(diff <(echo "$before") <(snapshot))"
exit $status
