#!/usr/bin/env bash
# Takes the README's pictures on a private Xvfb with openbox: the viewer, the help chart over the
# panorama, a lighting preset, the preview page inside a host window and the settings window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --tests imagemagick
command -v /usr/bin/convert >/dev/null || { echo "screenshots: ImageMagick (convert, import) is needed" >&2; exit 1; }
cmake -S . -B build-shots -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-shots -j"$(nproc)" --target quenmira preview_host >/dev/null

out=docs/screenshots
work=$(mktemp -d)
pids=()
cleanup() {
  # The programs first, the server last, so none of them loses its display.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; sleep 0.1; done
  rm -rf "$work"
}
trap cleanup EXIT

exec 3> "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/displayfd")" LIBGL_ALWAYS_SOFTWARE=1
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
sleep 1

shot() { /usr/bin/import -window root "$work/shot.png" && /usr/bin/convert "$work/shot.png" "$@"; }
wait_for() { for _ in $(seq 100); do xwininfo -root -tree 2>/dev/null | grep -q "$1" && return 0; sleep 0.1; done; return 1; }

# The viewer with its start notice, then the help chart, then a lighting preset.
build-shots/quenmira /S &
viewer=$!
pids+=($viewer)
wait_for "Quenmira Ekran Koruyucusu"
sleep 1.5
shot -quality 85 "$out/viewer.jpg"
xdotool key F1
sleep 0.5
shot -quality 85 "$out/help.jpg"
xdotool key F9 key F5
sleep 0.5
shot -quality 85 "$out/lighting.jpg"
xdotool key F10
wait $viewer || true

# The preview page inside a host's preview window.
build-shots/tests/preview_host 152 112 > "$work/host" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/host" ] && break; sleep 0.1; done
host=$(head -n1 "$work/host")
build-shots/quenmira /p "$host" &
pids+=($!)
sleep 1.5
/usr/bin/import -window "$host" "$work/host.png"
/usr/bin/convert "$work/host.png" -scale 200% "$out/preview.png"

# The settings window.
build-shots/quenmira /c &
pids+=($!)
wait_for "Quenmira Ekran Koruyucusu"
sleep 1
shot -crop 700x320+162+218 +repage "$out/settings.png"
echo "pictures written to $out"
