#!/usr/bin/env bash
# The README check's own test: a small git tree whose folder README names one
# source file and not another must fail the check, and pass once the other is
# named (by its stem, or by a `STEM*` pattern); a file with no README of its
# own is the parent README's to name.
#   scripts/check_readmes_test.sh
set -euo pipefail
check=$(cd "$(dirname "$0")" && pwd)/check_readmes.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

make_tree() {
  rm -rf "$tree"/* "$tree/.git"
  mkdir -p "$tree/game/sub" "$tree/tools"
  printf '# Tree\n\n`tools/` holds `Pack.py`.\n' > "$tree/README.md"
  printf '# game\n\n| file | holds |\n|---|---|\n| `Board.cpp` | the board |\n' > "$tree/game/README.md"
  touch "$tree/game/Board.cpp" "$tree/game/Dice.cpp" "$tree/game/sub/Deep.h" "$tree/tools/Pack.py"
}

# expect WANT CASE [FILE...]: tracks the tree, makes the FILEs untracked,
# and runs the check on it; WANT is pass or fail.
expect() {
  local want=$1 name=$2 out status=0
  shift 2
  git -C "$tree" init -q && git -C "$tree" add -A
  for file; do touch "$tree/$file"; done
  out=$(README_TREE="$tree" "$check" 2>&1) || status=$?
  if { [ "$want" = pass ] && [ "$status" = 0 ]; } || { [ "$want" = fail ] && [ "$status" = 1 ]; }; then
    echo "ok: $name"
  else
    echo "FAILED: $name (wanted $want, exit $status)"
    echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
}

make_tree
expect fail "a README that names one source file of its folder and not the other"

make_tree
printf 'Deep: the deep one. `Dice` rolls.\n' >> "$tree/game/README.md"
expect pass "each named: by file name, by stem, a sub-folder's by its parent README"

make_tree
printf 'Deep. `Di*` rolls.\n' >> "$tree/game/README.md"
expect pass "a file named by a prefix pattern"

make_tree
printf '`sub/De*` and `Dice`.\n' >> "$tree/game/README.md"
expect pass "a file of a sub-folder named by a pattern of its path"

make_tree
printf '`De*` and `Dice`.\n' >> "$tree/game/README.md"
printf '# tools\n' > "$tree/tools/README.md"
expect fail "a README of its own takes over from the root README"

make_tree
printf 'Deep. Dicey rolls. `Dx*` too.\n' >> "$tree/game/README.md"
expect fail "a stem only inside a longer word, and a pattern that is not its prefix"

make_tree
printf '# sub\n' > "$tree/game/sub/README.md"
printf 'Deep. `Dice` rolls.\n' >> "$tree/game/README.md"
expect fail "a file whose own folder's README leaves it out, though the parent names it"

make_tree
touch "$tree/game/notes.txt"
printf 'Deep. `Dice` rolls.\n' >> "$tree/game/README.md"
expect pass "untracked files and files of other kinds are not checked" game/Loose.cpp

[ "$failures" = 0 ] || exit 1
echo "README check's own test: every case as expected"
