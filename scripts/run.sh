#!/usr/bin/env bash
# Builds Quenmira in Release and starts the screen saver on the current X display.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ]; then
  echo "quenmira: no X display (DISPLAY is not set); start it from a graphical session" >&2
  exit 1
fi
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUENMIRA_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
exec build/quenmira /S
