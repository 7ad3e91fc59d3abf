#!/usr/bin/env bash
# Runs the window tests of a built tree N times in a row and prints, per test,
# how many runs passed and the median and worst seconds of its runs.
#   scripts/soak_window_tests.sh N            the tree in build/
#   BUILD_DIR=dir scripts/soak_window_tests.sh N
# Each run's output is kept in soak-window/run-K.log of the tree (a failed
# test's output among it), and the table is printed again after every run.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-}
case $runs in
  '' | *[!0-9]* | 0) echo "usage: $0 N (the runs, a number above 0)" >&2; exit 2 ;;
esac
tree=${BUILD_DIR:-build}
[ -f "$tree/CTestTestfile.cmake" ] || { echo "no built tree in $tree" >&2; exit 2; }
out="$tree/soak-window"
mkdir -p "$out"
rm -f "$out"/run-*.log "$out/results.txt"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# results.txt: one line a test a run, "NAME passed|failed SECONDS".
table() {
  python3 - "$out/results.txt" "$1" <<'EOF'
import statistics
import sys

path, runs = sys.argv[1], int(sys.argv[2])
tests = {}
with open(path) as f:
    for line in f:
        name, outcome, seconds = line.split()
        tests.setdefault(name, []).append((outcome == "passed", float(seconds)))
print(f"{'test':<24} {'passed':>8} {'median s':>9} {'worst s':>8}")
for name in sorted(tests):
    results = tests[name]
    seconds = [s for _, s in results]
    passed = sum(1 for ok, _ in results if ok)
    print(f"{name:<24} {passed:>3} of {len(results):<2} {statistics.median(seconds):>9.1f} {max(seconds):>8.1f}")
every = sum(1 for results in tests.values() if all(ok for ok, _ in results))
print(f"{every} of {len(tests)} tests passed every one of {runs} runs")
EOF
}

status=0
for run in $(seq 1 "$runs"); do
  log="$out/run-$run.log"
  started=$(date +%s)
  (cd "$tree" && ctest --label-regex '^window$' --parallel 1 --timeout 900 --output-on-failure) >"$log" 2>&1 ||
    status=1
  # "  3/16 Test  #5: intro_x11 ......   Passed   17.21 sec" (or "***Failed", "***Timeout")
  sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) \.+[ *]*([A-Za-z]+).* ([0-9.]+) sec$/\1 \2 \3/p' "$log" |
    awk '{ print $1, ($2 == "Passed" ? "passed" : "failed"), $3 }' >>"$out/results.txt"
  echo "--- run $run of $runs: $(($(date +%s) - started)) s, $(uptime)"
  grep -E '^ *[0-9]+/[0-9]+ Test .*(Failed|Timeout|Not Run|Exception)' "$log" || true
  table "$run"
done
exit "$status"
