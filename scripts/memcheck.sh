#!/usr/bin/env bash
# One valgrind memcheck run of the viewer ("/S"): a few frames on a private Xvfb, then F10.
# Errors inside Mesa, fontconfig and the dynamic loader are suppressed (tests/memcheck); what is
# left is the program's own.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --tests valgrind
command -v valgrind >/dev/null || { echo "memcheck: valgrind is not installed" >&2; exit 1; }
cmake -S . -B build-memcheck -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENMIRA_TESTS=OFF >/dev/null
cmake --build build-memcheck -j"$(nproc)" >/dev/null

work=$(mktemp -d)
exec 3> "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/displayfd")" LIBGL_ALWAYS_SOFTWARE=1 XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"

valgrind --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect \
  --errors-for-leak-kinds=definite,indirect --keep-debuginfo=yes --num-callers=30 \
  --suppressions=tests/memcheck/quenmira.supp --log-file="$work/memcheck.log" \
  build-memcheck/quenmira /S &
program=$!
# Wait for the window, let a few frames of the tour pass, then end with F10.
for _ in $(seq 600); do xwininfo -root -tree 2>/dev/null | grep -q "Quenmira Ekran Koruyucusu" && break; sleep 0.5; done
sleep 20
xdotool mousemove 300 300 key F10
status=0
wait $program || status=$?
grep -E "ERROR SUMMARY|definitely lost|indirectly lost" "$work/memcheck.log" || true
if [ "$status" -ne 0 ]; then
  echo "memcheck: errors in the program (status $status); full log follows" >&2
  cat "$work/memcheck.log" >&2
  exit 1
fi
echo "memcheck: clean"
