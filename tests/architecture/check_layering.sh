#!/usr/bin/env bash
# The layering of src/ and apps/, checked two ways:
# - code outside src/linux includes no header of a platform library or of src/linux;
# - every target uses only the targets that the table allows it (dependencies.txt: a target may
#   use the targets on its line and whatever those may use), both in what it links (as CMake
#   has it, targets.txt) and in what its files include. A file belongs to the target that lists
#   it, else to the one target defined in its folder.
# Usage: check_layering.sh <project root> <dependencies.txt> <targets.txt>
set -u
root=${1:?project root}
table=${2:?table of allowed dependencies}
targets=${3:?targets as CMake has them}
for input in "$table" "$targets"; do
  [ -r "$input" ] || { echo "cannot read $input"; exit 2; }
done
table=$(realpath "$table")
targets=$(realpath "$targets")
cd "$root" || exit 2
status=0

pattern='#include *[<"](gmime/|glib|gio/|sqlite3|cups/|openssl/|iconv|Q[A-Z]|qt|linux/)'
hits=$(grep -rnE "$pattern" src --include='*.h' --include='*.cpp' | grep -v "^src/linux/")
if [ -n "$hits" ]; then
  echo "platform headers included outside src/linux:"
  echo "$hits"
  status=1
fi

# Every file of src/ and apps/, then every include of a file of the project: "file included".
files=$(find src apps -name '*.h' -o -name '*.cpp' | sort)
includes=$(grep -HE '^ *# *include *"' $files | sed -E 's/^([^:]*):.*"([^"]*)".*/\1 \2/')

awk -v table="$table" -v targets="$targets" '
  function closure(t, seen,   i, n, d, list) {
    n = split(allowed[t], list, " ")
    for (i = 1; i <= n; i++) {
      d = list[i]
      if (!(d in seen)) { seen[d] = 1; closure(d, seen) }
    }
  }
  function linked(t, seen,   i, n, d, list) {
    n = split(links[t], list, " ")
    for (i = 1; i <= n; i++) {
      d = list[i]
      if ((d in known) && !(d in seen)) { seen[d] = 1; linked(d, seen) }
    }
  }
  function fail(message) { print message; failed = 1 }
  BEGIN {
    while ((getline line < table) > 0) {
      sub(/#.*/, "", line)
      if (line !~ /:/) continue
      name = line; sub(/:.*/, "", name); gsub(/[ \t]/, "", name)
      deps = line; sub(/^[^:]*:/, "", deps); gsub(/^[ \t]+|[ \t]+$/, "", deps)
      gsub(/[ \t]+/, " ", deps)
      allowed[name] = deps; inTable[name] = 1; order[++rows] = name
    }
    while ((getline line < targets) > 0) {
      split(line, field, "|")
      t = field[1]
      if (t !~ /^qb_/ && t != "quillbox") continue
      known[t] = 1; folder[t] = field[2]; links[t] = field[3]
      folderTargets[field[2]] = folderTargets[field[2]] " " t
      n = split(field[4], list, " ")
      for (i = 1; i <= n; i++) {
        if (list[i] in owner && owner[list[i]] != t)
          fail(list[i] " is listed by both " owner[list[i]] " and " t)
        owner[list[i]] = t
      }
    }
    for (r = 1; r <= rows; r++) {
      t = order[r]
      n = split(allowed[t], list, " ")
      for (i = 1; i <= n; i++)
        if (!(list[i] in inTable)) fail("table: " t " names " list[i] ", which has no line")
      split("", seen); closure(t, seen)
      if (t in seen) fail("table: " t " may use itself through what it may use")
      for (d in seen) may[t, d] = 1
    }
    for (t in known) {
      if (!(t in inTable)) { fail(t " has no line in " table); continue }
      n = split(links[t], list, " ")
      for (i = 1; i <= n; i++)
        if ((list[i] in known) && !((t, list[i]) in may))
          fail(t " links " list[i] ", which it may not use")
      split("", seen); linked(t, seen)
      for (d in seen) reaches[t, d] = 1
    }
  }
  function ownerOf(file,   dir, candidates) {
    if (file in owner) return owner[file]
    dir = file; sub(/\/[^\/]*$/, "", dir)
    candidates = folderTargets[dir]; sub(/^ /, "", candidates)
    if (candidates == "" ) { fail(file " belongs to no target"); return "" }
    if (candidates ~ / /) {
      fail(file " is listed by none of the targets of its folder (" candidates ")")
      return ""
    }
    return candidates
  }
  NF == 1 { fileOwner[$1] = ownerOf($1); next }
  NF == 2 {
    from = $1; included = $2
    dir = from; sub(/\/[^\/]*$/, "", dir)
    if (("src/" included) in fileOwner) target = "src/" included
    else if ((dir "/" included) in fileOwner) target = dir "/" included
    else next
    a = fileOwner[from]; b = fileOwner[target]
    if (a == "" || b == "" || a == b) next
    if (!((a, b) in may)) fail(from " (" a ") includes " included " (" b "), which " a " may not use")
    else if (!((a, b) in reaches)) fail(from " (" a ") includes " included " (" b "), which " a " does not link")
  }
  END { exit failed }
' - <<<"$files
$includes" || status=1

[ $status -eq 0 ] && echo "layering ok"
exit $status
