#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ (the libraries
# uninstrumented at -O0, quick to build; each target's own sources, the code
# it fuzzes, instrumented at -O1 with line tables) and runs one.
#   scripts/fuzz.sh TARGET SECONDS   e.g. scripts/fuzz.sh fuzz_datafile 600
#   scripts/fuzz.sh --build          only builds every target
# Inputs that crash or show undefined behaviour are written to
# build-fuzz/tests/fuzz/TARGET-artifacts/. The inputs kept in
# tests/fuzz/regressions/TARGET/ are run first, on every run.
#   FUZZ_BUILT=1   the targets are built already (several runs side by side)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O0 -DNDEBUG" \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DESTATORY_BUILD_FUZZ=ON -DESTATORY_BUILD_TESTS=ON
fi
if [ "${1:-}" = "--build" ]; then
  targets=$(sed -n 's/^estatory_fuzz(\([a-z0-9_]*\).*/\1/p' tests/fuzz/CMakeLists.txt)
  # shellcheck disable=SC2086
  exec cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target $targets
fi
target=${1:?usage: scripts/fuzz.sh TARGET SECONDS}
seconds=${2:?usage: scripts/fuzz.sh TARGET SECONDS}
[ "${FUZZ_BUILT:-}" = 1 ] || cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target "$target"
dir="$BUILD_DIR/tests/fuzz"
mkdir -p "$dir/$target-corpus" "$dir/$target-artifacts"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
seeds=()
[ -d "tests/fuzz/regressions/$target" ] && seeds=("tests/fuzz/regressions/$target")
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
exec "$dir/$target" -max_total_time="$seconds" -print_final_stats=1 \
     -artifact_prefix="$dir/$target-artifacts/" "$dir/$target-corpus" "${seeds[@]}"
