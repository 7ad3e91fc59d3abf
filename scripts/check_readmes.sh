#!/usr/bin/env bash
# The README check: every tracked source file (.cpp .h .c .py .sh) of the code
# folders is named by the nearest README.md above it (its own folder's, else
# its parent's, up to the root's): by its file name, by its stem as a whole
# word, or by a prefix pattern `STEM*` in backticks (`UDIBAR*` names
# UDIBARDraw.cpp; `dir/STEM*` is a prefix of the path from the README's
# folder).
#   scripts/check_readmes.sh     lists each file not named, fails if any
# (README_TREE=dir checks that git tree instead; the self-test's)
set -euo pipefail
cd "${README_TREE:-$(dirname "$0")/..}"
mapfile -t files < <(git ls-files -- platform TrevLib PC3D game tools tests bench scripts |
  grep -E '\.(cpp|h|c|py|sh)$' || true)
# Every folder at or above a source file that holds a README.md, and the
# root's README.
declare -A seen
readmes=(README.md)
for file in "${files[@]}"; do
  dir=${file%/*}
  while [ "$dir" != "$file" ] && [ -z "${seen[$dir]:-}" ]; do
    seen[$dir]=1
    if [ -f "$dir/README.md" ]; then readmes+=("$dir/README.md"); fi
    file=$dir
    dir=${dir%/*}
  done
done
printf '%s\n' "${files[@]}" | awk -v readme_list="${readmes[*]}" '
  function word_char(c) { return c ~ /[A-Za-z0-9_]/ }
  # Whether WORD stands in TEXT with no word character on either side.
  function has_word(text, word,    at, from, n) {
    n = length(word)
    from = 1
    while ((at = index(substr(text, from), word)) > 0) {
      at += from - 1
      if (!word_char(substr(text, at - 1, 1)) && !word_char(substr(text, at + n, 1))) return 1
      from = at + 1
    }
    return 0
  }
  BEGIN {
    count = split(readme_list, list, " ")
    for (i = 1; i <= count; i++) {
      path = list[i]
      dir = path
      sub(/\/?README\.md$/, "", dir)
      if (dir == "") dir = "."
      where[dir] = path
      text[dir] = ""
      while ((getline line < path) > 0) text[dir] = text[dir] line "\n"
      close(path)
      # The `STEM*` patterns, one a line.
      rest = text[dir]
      while (match(rest, /`[^` *]+\*`/)) {
        patterns[dir] = patterns[dir] substr(rest, RSTART + 1, RLENGTH - 3) "\n"
        rest = substr(rest, RSTART + RLENGTH)
      }
    }
  }
  {
    file = $0
    dir = file
    if (!sub(/\/[^\/]*$/, "", dir)) dir = "."
    while (!(dir in where)) {
      if (!sub(/\/[^\/]*$/, "", dir)) dir = "."
    }
    name = file
    sub(/.*\//, "", name)
    stem = name
    sub(/\.[^.]*$/, "", stem)
    relative = (dir == ".") ? file : substr(file, length(dir) + 2)
    ok = index(text[dir], name) > 0 || has_word(text[dir], stem)
    if (!ok) {
      n = split(patterns[dir], pattern, "\n")
      for (i = 1; i <= n && !ok; i++) {
        if (pattern[i] == "") continue
        subject = (pattern[i] ~ /\//) ? relative : name
        ok = substr(subject, 1, length(pattern[i])) == pattern[i]
      }
    }
    total++
    if (!ok) {
      print file ": not named by " where[dir]
      missing++
    }
  }
  END {
    if (missing) {
      printf "README check: %d of %d source files not named by their README\n", missing, total
      exit 1
    }
    printf "README check: %d source files, each named by its folder'"'"'s README\n", total
  }'
