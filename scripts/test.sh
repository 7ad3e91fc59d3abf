#!/usr/bin/env bash
# Sets up, builds (with the data set) and runs every test.
#   scripts/test.sh             the plain build in build/
#   scripts/test.sh --sanitize  the same under AddressSanitizer and
#                               UndefinedBehaviorSanitizer in build-asan/, at
#                               -O1 with line tables, each test program
#                               run whole, the whole-game window tests
#                               left out; its data set is the plain
#                               tree's, made there first if need be
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ "${1:-}" = "--sanitize" ]; then
  shift
  data_tree=${DATA_TREE:-build}
  BUILD_DIR=$data_tree BUILD_TARGETS="estatory_data estatory_board_textures estatory_resources estatory_videos" \
    scripts/build.sh
  export BUILD_DIR=${BUILD_DIR:-build-asan}
  flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
  level="-O1 -g1 -DNDEBUG"
  scripts/build.sh -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
                   -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$level" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$level" \
                   -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
                   -DESTATORY_DATA_FROM="$(cd "$data_tree" && pwd)" -DESTATORY_TEST_WHOLE_PROGRAMS=ON \
                   -DESTATORY_LONG_WINDOW_TESTS=OFF "$@"
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
else
  scripts/build.sh "$@"
fi
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
cd "${BUILD_DIR:-build}"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
