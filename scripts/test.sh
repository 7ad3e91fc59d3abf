#!/usr/bin/env bash
# Sets up, builds (with the data set) and runs every test.
#   scripts/test.sh             the plain build in build/
#   scripts/test.sh --sanitize  the same under AddressSanitizer and
#                               UndefinedBehaviorSanitizer in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ "${1:-}" = "--sanitize" ]; then
  shift
  export BUILD_DIR=${BUILD_DIR:-build-asan}
  flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
  scripts/build.sh -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
                   -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" "$@"
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
else
  scripts/build.sh "$@"
fi
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
cd "${BUILD_DIR:-build}"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
