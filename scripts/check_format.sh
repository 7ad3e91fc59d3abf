#!/usr/bin/env bash
# The format check: every C++ file of the tree laid out as .clang-format says,
# by clang-format 14, the one scripts/setup.sh installs (other versions lay
# some lines out otherwise).
#   scripts/check_format.sh           lists the files that differ, fails if any
#   scripts/check_format.sh FILE...   checks those files only
# (JOBS=n runs n clang-formats at once; one a processor by default)
# Prints each differing file with the number of its lines clang-format would
# change, then the total.
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$format" > /dev/null; then
  echo "format check: no $format (apt-get install clang-format-14)" >&2
  exit 2
fi
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi
report=$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 16 -P "${JOBS:-$(nproc)}" sh -c 'for f; do
    n=$("$0" --style=file "$f" | diff "$f" - | grep -c "^<" || true)
    [ "$n" -gt 0 ] && echo "$f $n"
  done; true' "$format" | sort)
if [ -z "$report" ]; then
  echo "format check: ${#files[@]} files as .clang-format says"
  exit 0
fi
echo "$report" | sed 's/^/format check: /; s/ \([0-9]*\)$/: \1 line(s) to change/'
echo "format check: $(echo "$report" | wc -l) of ${#files[@]} files differ, $(echo "$report" | awk '{s += $2} END {print s}') line(s) in all; clang-format -i FILE lays one out" >&2
exit 1
