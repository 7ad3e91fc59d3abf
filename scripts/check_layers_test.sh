#!/usr/bin/env bash
# The layer check's own test: a small tree of two libraries, "low" and
# "high" (which may use low), with deliberately bad files that the check must
# fail on, and the same tree without them, which it must pass.
#   scripts/check_layers_test.sh
set -euo pipefail
check=$(cd "$(dirname "$0")" && pwd)/check_layers.sh
cxx=${CXX:-c++}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

make_tree() {
  rm -rf "$tree"/*
  mkdir -p "$tree/low" "$tree/high" "$tree/build"
  cat > "$tree/README.md" << 'EOF'
## Libraries

| library | folder | may use |
|---|---|---|
| `low` | `low/` | — |
| `high` | `high/` | `low` |

## After
EOF
  printf 'int low_value();\n' > "$tree/low/Low.h"
  printf '#include "low/Low.h"\nint low_value() { return 1; }\n' > "$tree/low/Low.cpp"
  printf 'int high_value();\nextern int high_state;\n' > "$tree/high/High.h"
  printf '#include "High.h"\n#include "../low/Low.h"\nint high_state;\nint high_value() { return low_value(); }\n' \
    > "$tree/high/High.cpp"
}

build_tree() {
  local lib source objects
  for lib in low high; do
    objects=()
    for source in "$tree/$lib/"*.cpp; do
      objects+=("$tree/build/$lib-$(basename "$source" .cpp).o")
      "$cxx" -c -I"$tree" "$source" -o "${objects[-1]}"
    done
    ar rcs "$tree/build/lib$lib.a" "${objects[@]}"
  done
}

# expect WANT CASE: runs the check on the tree; WANT is pass or fail.
expect() {
  local want=$1 name=$2 out status=0
  build_tree
  out=$(LAYER_TREE="$tree" "$check" build 2>&1) || status=$?
  if { [ "$want" = pass ] && [ "$status" = 0 ]; } || { [ "$want" = fail ] && [ "$status" = 1 ]; }; then
    echo "ok: $name"
  else
    echo "FAILED: $name (wanted $want, exit $status)"
    echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
}

make_tree
expect pass "a tree whose upper library uses the lower one, by path and beside"

make_tree
printf '#include "../high/High.h"\n' > "$tree/low/Up.h"
expect fail "a relative include of the upper library's header"

make_tree
printf '#include "high/High.h"\n' > "$tree/low/Up.h"
expect fail "an include of the upper library's header by its path"

make_tree
printf '#include "../high/High.h"\nint low_peek() { return high_value(); }\n' > "$tree/low/Up.cpp"
expect fail "a call of the upper library's function"

make_tree
printf '#include "../high/High.h"\nvoid low_poke() { high_state = 2; }\n' > "$tree/low/Up.cpp"
expect fail "a write of the upper library's global"

[ "$failures" = 0 ] || exit 1
echo "layer check's own test: every case as expected"
