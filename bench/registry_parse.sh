#!/usr/bin/env bash
# Parse time of the registry file at 1, 4 and 16 MiB in both encodings (bench/registry_parse.cpp),
# with the time per MiB against the 1 MiB figure of the same run, and the time of an open that
# finds the file unchanged. Prints a markdown section and keeps it in bench/RESULTS.md between
# its markers (bench/run.sh leaves that section alone). No X display is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-bench

command -v cmake >/dev/null || { echo "bench: cmake is missing" >&2; exit 1; }
echo "== building in Release ($build)" >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUENMIRA_BENCH=ON -DQUENMIRA_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target registry_parse >/dev/null

tmp=$(mktemp -d "${TMPDIR:-/tmp}/quenmira-bench-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "== parsing 1, 4 and 16 MiB files" >&2
TMPDIR=$tmp "$build/bench/registry_parse" >"$tmp/out"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
declare -A r
while IFS== read -r k v; do r[$k]=$v; done <"$tmp/out"

section=$tmp/section.md
{
  echo "<!-- registry-parse -->"
  echo "## Registry file parsing"
  echo
  echo "Written by \`bench/registry_parse.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'); load average $load_before before,"
  echo "$load_after after. Release build. Each figure is the median of 9 opens (5 at 16 MiB) that"
  echo "parse the whole file, read from the page cache. The files hold groups of 64 keys, each with"
  echo "a text, a dword with a comment, a continued hex list and a hex(2) value; every fourth key"
  echo "removes the key made three before it, every odd group removes the group before it with its"
  echo "keys. A UTF-16 file holds half the characters of an 8-bit one of the same size. Linear"
  echo "growth shows as a time per MiB that stays near the 1 MiB figure of the same run."
  echo
  echo "| file | parse (ms) | per MiB (ms) | per MiB against 1 MiB | open of the unchanged file (µs) |"
  echo "|---|---|---|---|---|"
  for enc in ansi utf16; do
    label=$([ $enc = ansi ] && echo "REGEDIT4, 8-bit" || echo "version 5, UTF-16LE")
    base=${r[parse_ms_${enc}_1]}
    for mib in 1 4 16; do
      t=${r[parse_ms_${enc}_$mib]}
      awk -v t="$t" -v m="$mib" -v b="$base" -v l="$label" -v c="${r[cached_open_us_${enc}_$mib]}" \
        'BEGIN { printf "| %s, %d MiB | %.1f | %.2f | %.2f× | %s |\n", l, m, t, t / m, (t / m) / b, c }'
    done
  done
  echo
  echo "Peak resident memory of the benchmark process (the 16 MiB trees included): ${r[peak_rss_mib]} MiB."
  echo "No line walks the tree: a key is found and a removed key cut off through its own path. What"
  echo "growth per MiB remains comes from the larger tree falling out of the processor's caches and"
  echo "from first touches of fresh memory; on a busy machine the figures spread."
  echo "<!-- /registry-parse -->"
} >"$section"

results=$root/bench/RESULTS.md
if grep -q '^<!-- registry-parse -->' "$results" 2>/dev/null; then
  awk -v f="$section" '
    /^<!-- registry-parse -->/ { while ((getline line < f) > 0) print line; skip = 1; next }
    /^<!-- \/registry-parse -->/ { skip = 0; next }
    !skip { print }' "$results" >"$tmp/results"
  cat "$tmp/results" >"$results"
else
  { echo; cat "$section"; } >>"$results"
fi
cat "$section"
echo
echo "(kept in bench/RESULTS.md)"
