#!/usr/bin/env bash
# Fails when code outside src/linux includes a header of a platform library or of src/linux.
set -u
src=${1:?source folder}
pattern='#include *[<"](gmime/|glib|gio/|sqlite3|cups/|openssl/|iconv|Q[A-Z]|qt|linux/)'
hits=$(grep -rnE "$pattern" "$src" --include='*.h' --include='*.cpp' | grep -v "^$src/linux/")
if [ -n "$hits" ]; then
  echo "platform headers included outside src/linux:"
  echo "$hits"
  exit 1
fi
echo "layering ok"
