#!/usr/bin/env bash
# The layer check: every symbol a library of the project leaves undefined
# must be defined by the library itself, by a library it may use, or by none
# of the project's (the system's libraries); and every header a library's
# sources include by a path ("folder/Header.h") must be its own, one of a
# library it may use, or none of the project's. What each library may use is
# the table "Libraries" of the root README.md; a library may use what the
# ones it may use may use. Reads the static libraries of a build with nm (a
# library of headers alone has none) and the sources of each library's
# folder.
#   scripts/check_layers.sh [BUILD_DIR]     (default: build)
# Prints every use up the stack as the symbol or header, the library using it
# and the library it belongs to, and fails when there is one.
#   LAYER_TREE=dir                           checks the tree in dir instead
set -euo pipefail
cd "${LAYER_TREE:-$(dirname "$0")/..}"
build=${1:-build}
table=README.md

# "library:folder:may use..." from the rows "| `name` | `folder/` | `a`, `b` |".
rows=$(sed -n '/^## Libraries/,/^## /p' "$table" |
  awk -F'|' 'NF >= 5 && $2 ~ /`/ {
    name = $2; gsub(/[` ]/, "", name)
    folder = $3; gsub(/[` ]/, "", folder)
    uses = $4; gsub(/[`,]/, " ", uses); gsub(/—|-/, " ", uses)
    print name ":" folder ":" uses
  }')
if [ -z "$rows" ]; then
  echo "layer check: no table \"Libraries\" in $table" >&2
  exit 2
fi

symbols=$(mktemp)
tree_files=$(mktemp)
trap 'rm -f "$symbols" "$tree_files"' EXIT
find . -path ./.git -prune -o -type f \( -name '*.h' -o -name '*.cpp' \) -print | sed 's|^\./||' > "$tree_files"
missing=0
while IFS=: read -r lib folder _; do
  # The headers its sources include by a path: "lib I header file:line".
  if [ ! -d "$folder" ]; then
    echo "layer check: the folder $folder of $lib is not in the tree" >&2
    missing=1
    continue
  fi
  # A quoted include is looked for beside the including file first, as the
  # compiler does, so "../other/Header.h" is the other folder's header.
  grep -rnE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' "$folder" |
    sed -E 's/^([^:]*:[0-9]+):[^"]*"([^"]*)".*/\1 \2/' |
    awk -v lib="$lib" -v files="$tree_files" '
      BEGIN { while ((getline f < files) > 0) present[f] = 1 }
      function normal(path,    n, parts, out, k, i) {
        n = split(path, parts, "/"); k = 0
        for (i = 1; i <= n; ++i) {
          if (parts[i] == "" || parts[i] == ".") continue
          if (parts[i] == "..") { if (k > 0) --k; else return ""; continue }
          out[++k] = parts[i]
        }
        path = ""
        for (i = 1; i <= k; ++i) path = path (i > 1 ? "/" : "") out[i]
        return path
      }
      {
        split($1, where, ":"); dir = where[1]; sub(/[^\/]*$/, "", dir)
        beside = normal(dir $2)
        header = (beside != "" && (beside in present)) ? beside : $2
        if (header ~ /\//) print lib, "I", header, $1
      }' >> "$symbols"
  # A library of headers alone has no archive.
  if [ -z "$(find "$folder" -maxdepth 1 -name '*.cpp' -print -quit)" ]; then
    continue
  fi
  archive=$(find "$build" -name "lib$lib.a" -not -path '*/_deps/*' -print -quit)
  if [ -z "$archive" ]; then
    echo "layer check: lib$lib.a is not in $build (build it first)" >&2
    missing=1
    continue
  fi
  # "lib kind symbol object": kind D (defined), W (weak) or U (undefined).
  nm -A -g "$archive" 2>/dev/null | awk -v lib="$lib" '{
    split($1, where, ":"); object = where[2]
    if (NF == 3) { kind = $2; symbol = $3 } else if (NF == 2) { kind = $1; symbol = $2 } else next
    if (kind == "U") print lib, "U", symbol, object
    else if (kind ~ /^[WwVv]$/) print lib, "W", symbol, object
    else if (kind ~ /^[TDBRGSCui]$/) print lib, "D", symbol, object
  }' >> "$symbols"
done <<< "$rows"
[ "$missing" = 0 ] || exit 2

offences=$(awk -v rows="$rows" '
  BEGIN {
    n = split(rows, lines, "\n")
    for (i = 1; i <= n; ++i) {
      split(lines[i], parts, ":"); lib = parts[1]
      libs[lib] = 1
      folder_of[lib] = parts[2]
      m = split(parts[3], uses, " ")
      for (j = 1; j <= m; ++j) direct[lib, uses[j]] = 1
    }
    # Whatever a library may use, it may use what that one may use.
    for (a in libs) allowed[a, a] = 1
    for (k in direct) allowed[k] = 1
    changed = 1
    while (changed) {
      changed = 0
      for (a in libs) for (b in libs) if ((a, b) in allowed)
        for (c in libs) if (((b, c) in allowed) && !((a, c) in allowed)) { allowed[a, c] = 1; changed = 1 }
    }
  }
  $2 == "D" { strong[$3] = (($3 in strong) ? strong[$3] " " : "") $1; own[$1, $3] = 1; next }
  $2 == "W" { weak[$3] = (($3 in weak) ? weak[$3] " " : "") $1; own[$1, $3] = 1; next }
  $2 == "U" { used[++count] = $1 SUBSEP $3 SUBSEP $4; next }
  $2 == "I" { included[++includes] = $1 SUBSEP $3 SUBSEP $4; next }
  END {
    # A header belongs to the library of the longest folder holding it.
    for (i = 1; i <= includes; ++i) {
      split(included[i], u, SUBSEP); lib = u[1]; header = u[2]; where = u[3]
      owner = ""; longest = 0
      for (l in folder_of) {
        f = folder_of[l]
        if (substr(header, 1, length(f)) == f && length(f) > longest) { owner = l; longest = length(f) }
      }
      if (owner == "" || ((lib, owner) in allowed)) continue
      print header "\t" lib "\t" owner "\t" where
    }
    for (i = 1; i <= count; ++i) {
      split(used[i], u, SUBSEP); lib = u[1]; symbol = u[2]; object = u[3]
      if ((lib, symbol) in own) continue
      owners = (symbol in strong) ? strong[symbol] : ((symbol in weak) ? weak[symbol] : "")
      if (owners == "") continue
      m = split(owners, o, " ")
      ok = 0
      for (j = 1; j <= m; ++j) if ((lib, o[j]) in allowed) ok = 1
      if (ok) continue
      print symbol "\t" lib "\t" o[1] "\t" object
    }
  }' "$symbols" | sort -u)

if [ -z "$offences" ]; then
  echo "layer check: every library uses only the libraries $table allows it"
  exit 0
fi
while IFS=$'\t' read -r symbol lib owner object; do
  case "$object" in
    *:[0-9]*) echo "layer check: $lib includes a header of $owner: $symbol (at $object)" ;;
    *) echo "layer check: $lib uses $owner: $(echo "$symbol" | c++filt) (in $object)" ;;
  esac
done <<< "$offences"
echo "layer check: $(echo "$offences" | wc -l) use(s) up the stack; $table says what each library may use" >&2
exit 1
