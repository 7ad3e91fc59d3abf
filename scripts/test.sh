#!/usr/bin/env bash
# Sets up, builds (with the data set) and runs every test.
#   scripts/test.sh             the plain build in build/
#   scripts/test.sh --sanitize  the same under AddressSanitizer and
#                               UndefinedBehaviorSanitizer in build-asan/, at
#                               -O1 with line tables, each test program
#                               run whole, the whole-game window tests
#                               left out; its data set is the plain
#                               tree's, made there first if need be
#   scripts/test.sh --threads   the test programs of the libraries that run
#                               threads (the platform's and the engine's:
#                               timers, sound, video, the error thread)
#                               under ThreadSanitizer in build-tsan/, each
#                               program run whole
#   TEST_PART=part              only a part of it: build (set up and build),
#                               window (the window tests of a built tree),
#                               rest (every other test of a built tree);
#                               all by default
# The window tests run one at a time beside the rest: a game under a virtual
# X server mostly waits, so the rest keep every core, a little below the
# window tests' priority so that the games keep their timing. The window
# tests' output follows the rest's.
set -euo pipefail
cd "$(dirname "$0")/.."
part=${TEST_PART:-all}
case $part in
  all|build) build=1 ;;
  window|rest) build=0 ;;
  *) echo "TEST_PART is all, build, window or rest, not $part" >&2; exit 2 ;;
esac
sanitize=0
threads=0
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=1
  shift
elif [ "${1:-}" = "--threads" ]; then
  threads=1
  shift
fi
[ "$build" = 0 ] || scripts/setup.sh
if [ "$threads" = 1 ]; then
  export BUILD_DIR=${BUILD_DIR:-build-tsan}
  programs="platform_tests trevlib_tests"
  if [ "$build" = 1 ]; then
    flags="-fsanitize=thread -fno-omit-frame-pointer"
    level="-O1 -g1 -DNDEBUG"
    BUILD_TARGETS="$programs" scripts/build.sh -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$level" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$level" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DESTATORY_TEST_WHOLE_PROGRAMS=ON "$@"
  fi
  [ "$part" != build ] || exit 0
  export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
  cd "$BUILD_DIR"
  ctest --output-on-failure --timeout 600 --parallel "$(nproc)" -R "^($(echo "$programs" | tr ' ' '|'))\$"
  exit $?
fi
if [ "$sanitize" = 1 ]; then
  data_tree=${DATA_TREE:-build}
  if [ "$build" = 1 ]; then
    BUILD_DIR=$data_tree BUILD_TARGETS="estatory_data estatory_board_textures estatory_resources estatory_videos" \
      scripts/build.sh
  fi
  export BUILD_DIR=${BUILD_DIR:-build-asan}
  if [ "$build" = 1 ]; then
    flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
    level="-O1 -g1 -DNDEBUG"
    scripts/build.sh -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
                     -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$level" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$level" \
                     -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
                     -DESTATORY_DATA_FROM="$(cd "$data_tree" && pwd)" -DESTATORY_TEST_WHOLE_PROGRAMS=ON \
                     -DESTATORY_LONG_WINDOW_TESTS=OFF "$@"
  fi
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
elif [ "$build" = 1 ]; then
  scripts/build.sh "$@"
fi
[ "$part" != build ] || exit 0
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
cd "${BUILD_DIR:-build}"
tests() { ctest --output-on-failure --timeout 600 --no-tests=ignore "$@"; }
window() { tests --label-regex '^window$' --parallel 1; }
rest() { tests --label-exclude '^window$' --parallel "$(nproc)"; }
case $part in
  window) window ;;
  rest) rest ;;
  all)
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    window >"$log" 2>&1 &
    window_job=$!
    renice -n 10 -p $$ >/dev/null
    status=0
    rest || status=$?
    wait "$window_job" || status=$?
    echo "--- the window tests"
    cat "$log"
    exit "$status"
    ;;
esac
