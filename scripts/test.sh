#!/usr/bin/env bash
# Builds Quenmira and runs every test, each on an Xvfb of its own: once as built, once under
# AddressSanitizer and UndefinedBehaviorSanitizer. Never uses the user's display.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh --tests
unset DISPLAY
export LIBGL_ALWAYS_SOFTWARE=1
jobs=$(nproc)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs" >/dev/null
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 180)
}

echo "== tests (Release)"
run_suite build-tests -DCMAKE_BUILD_TYPE=Release
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/memcheck/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUENMIRA_SANITIZE=ON
