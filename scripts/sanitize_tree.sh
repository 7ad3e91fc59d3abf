#!/usr/bin/env bash
# Configures and builds the clang tree under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), at -O1 with line tables: the
# sanitizer tests and the fuzz targets (their own sources coverage-
# instrumented over the sanitized libraries) share it. Its data set is copied
# from the plain tree's (build/, or DATA_TREE), which must be built first for
# the test programs; the fuzz targets need none.
#   BUILD_DIR=dir       another tree
#   BUILD_TARGETS=".."  only these targets
# Further arguments are options for the first configuration of the tree.
set -euo pipefail
cd "$(dirname "$0")/.."
export BUILD_DIR=${BUILD_DIR:-build-asan}
data_tree=${DATA_TREE:-build}
mkdir -p "$data_tree"
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
level="-O1 -g1 -DNDEBUG"
exec scripts/build.sh -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
                      -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
                      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$level" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$level" \
                      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
                      -DESTATORY_DATA_FROM="$(cd "$data_tree" && pwd)" -DESTATORY_TEST_WHOLE_PROGRAMS=ON \
                      -DESTATORY_LONG_WINDOW_TESTS=OFF -DESTATORY_BUILD_FUZZ=ON "$@"
