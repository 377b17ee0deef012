#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git clang-format
  clang libclang-rt-14-dev
  libgmime-3.0-dev libglib2.0-dev libsqlite3-dev libssl-dev libcups2-dev
  cups cups-client cups-bsd
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libxml2-utils libxml2-dev mpack ripmime time unrtf
  dpkg-dev file man-db groff-base zsh lintian
  qt6-base-dev qt6-qpa-plugins
  chromium
  python3 dovecot-imapd isync
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
