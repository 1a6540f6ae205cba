#!/usr/bin/env bash
# Measures Quenmira against a floor measured in the same run, on two private Xvfb servers
# (1920x1080 and 1024x768, software GL), and prints one markdown table (kept in bench/RESULTS.md):
#   1. start to first presented frame of "quenmira /S" against a minimal GLX program that shows
#      the same textured sphere (bench/floor_first_frame.cpp);
#   2. one list_redraw and one Paint rebuild of the real Form1 against a bare replay of the same
#      display list, and the allocations made while drawing (bench/frame_cost.cpp);
#   3. Timer1's rate while waiting and touring, and the CPU the viewer takes in both phases;
#   4. peak resident memory at the first frame against the floor's.
# Start-up times and peak memory are taken from outside by a preloaded probe
# (bench/first_swap_probe.c); nothing in the program changes for the benchmark.
# Never uses the user's display. Environment: QUENMIRA_BENCH_RUNS (start-up runs a resolution, 7).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${QUENMIRA_BENCH_RUNS:-7}
build=$root/build-bench

for tool in cmake Xvfb; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/deps.sh --tests installs it)" >&2; exit 1; }
done

echo "== building in Release ($build)" >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUENMIRA_BENCH=ON -DQUENMIRA_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))" --target quenmira floor_first_frame floor_idle_timer frame_cost first_swap_probe >/dev/null

exe=$build/quenmira
floor=$build/bench/floor_first_frame
idle_floor=$build/bench/floor_idle_timer
frame_cost=$build/bench/frame_cost
probe=$build/bench/libfirst_swap_probe.so

tmp=$(mktemp -d "${TMPDIR:-/tmp}/quenmira-bench-XXXXXX")
servers=()  # Xvfb (and window manager) pids
child=""    # the program under measurement, while one runs

cleanup() {
  set +e
  [ -n "$child" ] && kill -KILL "$child" 2>/dev/null && wait "$child" 2>/dev/null
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${servers[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Everything the programs write stays in the scratch folder: drive C:, settings, Mesa's caches.
unset DISPLAY
export LIBGL_ALWAYS_SOFTWARE=1
export XDG_DATA_HOME=$tmp/data XDG_CONFIG_HOME=$tmp/config XDG_CACHE_HOME=$tmp/cache
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"

# Sleeping without a process of its own: a read that times out on a FIFO nobody writes.
mkfifo "$tmp/never"
exec {nap_fd}<>"$tmp/never"
nap() { read -rt "$1" -u "$nap_fd" || true; }
now_ns() { local t=${EPOCHREALTIME/./}; now=$((10#$t * 1000)); }

# Whether a child of ours still runs (a zombie does not).
running() {
  local stat
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# Waits for the child to end, at most $1 seconds; then it is killed.
wait_child() {
  local limit=$1 deadline
  now_ns; deadline=$((now + limit * 1000000000))
  while running "$child"; do
    now_ns
    if [ "$now" -ge "$deadline" ]; then
      echo "bench: $2 did not finish in ${limit}s; stopped" >&2
      kill -KILL "$child" 2>/dev/null || true
      break
    fi
    nap 0.01
  done
  wait "$child" 2>/dev/null || true
  child=""
}

# An Xvfb of our own; its display goes into $display, its pid into $server.
start_xvfb() {
  local size=$1 num=$tmp/xvfb-$1.num i
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$num" >"$tmp/xvfb-$size.log" 2>&1 &
  servers+=($!)
  server=$!
  for ((i = 0; i < 500; ++i)); do
    if grep -q . "$num" 2>/dev/null; then
      display=:$(head -n1 "$num")
      return
    fi
    nap 0.01
  done
  echo "bench: Xvfb at $size did not start" >&2
  exit 1
}

# One start-up run to the probe's first frame(s): $1 result file, $2 display, $3 swaps, then the
# command. The launch time is taken in the launching shell right before exec.
first_frame_run() {
  local out=$1 disp=$2 swaps=$3
  shift 3
  rm -f "$out"
  (
    export DISPLAY=$disp QUENMIRA_BENCH_OUT=$out QUENMIRA_BENCH_SWAPS=$swaps LD_PRELOAD=$probe
    t=${EPOCHREALTIME/./}
    export QUENMIRA_BENCH_T0=$((10#$t * 1000))
    exec "$@"
  ) </dev/null >>"$tmp/programs.log" 2>&1 &
  child=$!
  wait_child 30 "$(basename "$1")"
  if [ ! -s "$out" ]; then
    echo "bench: no frame from $* (see the log below)" >&2
    tail -n 20 "$tmp/programs.log" >&2
    exit 1
  fi
  cat "$out"
}

field() { sed -n "s/.*\\b$1=\\([-0-9.]*\\).*/\\1/p"; }
# The probe's steps of each run as durations in ms, then the median of each over the runs: one
# run's time split the same way for the program and the floor. Prints step_NAME=ms lines.
steps() {
  local lines key
  lines=$(awk '{
      for (i = 1; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
      printf "step_config %.3f\n", v["config_ns"] / 1e6
      printf "step_current %.3f\n", (v["current_ns"] - v["config_ns"]) / 1e6
      printf "step_upload0 %.3f\n", (v["upload0_ns"] - v["current_ns"]) / 1e6
      printf "step_upload %.3f\n", (v["upload1_ns"] - v["upload0_ns"]) / 1e6
      printf "step_list %.3f\n", (v["list_ns"] - v["upload1_ns"]) / 1e6
      printf "step_swap1 %.3f\n", (v["swap1_ns"] - v["list_ns"]) / 1e6
      if ("swap2_ns" in v) printf "step_swap2 %.3f\n", (v["swap2_ns"] - v["swap1_ns"]) / 1e6
      split("", v)
    }')
  for key in step_config step_current step_upload0 step_upload step_list step_swap1 step_swap2; do
    grep -q "^$key " <<<"$lines" || continue
    echo "$key=$(sed -n "s/^$key //p" <<<"$lines" | median | awk '{printf "%.1f", $1}')"
  done
}
median() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# The CPU time of all the process's threads so far in ns ($cpu), and utime+stime in ticks ($ticks).
cpu_sample() {
  local pid=$1 f v rest stat
  cpu=0
  for f in /proc/"$pid"/task/*/schedstat; do
    read -r v rest 2>/dev/null <"$f" && cpu=$((cpu + v))  # a thread may end meanwhile
  done
  ticks=0
  if read -r stat 2>/dev/null <"/proc/$pid/stat"; then
    stat=${stat##*) }
    read -r -a rest <<<"$stat"
    ticks=$((rest[11] + rest[12]))  # utime, stime: fields 14 and 15
  fi
}

row() { printf '| %s | %s | %s | %s | %s | %s |\n' "$@"; }
calc() { awk "BEGIN { $1 }"; }

sleep_until() {  # absolute CLOCK_REALTIME ns
  now_ns
  local left=$(($1 - now))
  [ "$left" -gt 0 ] && nap "$(awk -v n="$left" 'BEGIN {printf "%.3f", n / 1e9}')"
  now_ns
  while [ "$now" -lt "$1" ]; do nap 0.001; now_ns; done
}

# Phase 3 from outside: one "quenmira /S" run with the probe counting swaps; CPU sampled 0.8 s to
# 3.3 s after the first frame (ticks 1..249: the viewer waits) and, in mode "full", 8 s to 12 s
# (tour stages 3 and 4: one list_redraw a tick). The X server's CPU over the same windows is
# sampled too: every round trip the viewer makes costs the server as well. Prints key=value lines.
tour_run() {
  local disp=$1 xpid=$2 mode=$3 count=$tmp/count t0file=$tmp/t0 first t0 base i hz
  local c1 c2 c3=0 c4=0 k1 k2 k3=0 k4=0 n1 n2 n3=0 n4=1 x1 x2 x3=0 x4=0
  rm -f "$count" "$t0file"
  (
    export DISPLAY=$disp QUENMIRA_BENCH_COUNT_FILE=$count LD_PRELOAD=$probe
    t=${EPOCHREALTIME/./}
    echo $((10#$t * 1000)) >"$t0file"
    export QUENMIRA_BENCH_T0=$((10#$t * 1000))
    exec "$exe" /S
  ) </dev/null >>"$tmp/programs.log" 2>&1 &
  child=$!
  for ((i = 0; i < 3000; ++i)); do
    grep -q '^first ' "$count" 2>/dev/null && break
    running "$child" || { echo "bench: quenmira ended before its first frame" >&2; exit 1; }
    nap 0.01
  done
  first=$(sed -n 's/^first //p' "$count")
  t0=$(cat "$t0file")
  base=$((t0 + first))
  sleep_until $((base + 800000000)); cpu_sample "$xpid"; x1=$cpu; cpu_sample "$child"; c1=$cpu k1=$ticks n1=$now
  sleep_until $((base + 3300000000)); cpu_sample "$xpid"; x2=$cpu; cpu_sample "$child"; c2=$cpu k2=$ticks n2=$now
  if [ "$mode" = full ]; then
    sleep_until $((base + 8000000000)); cpu_sample "$xpid"; x3=$cpu; cpu_sample "$child"; c3=$cpu k3=$ticks n3=$now
    sleep_until $((base + 12000000000)); cpu_sample "$xpid"; x4=$cpu; cpu_sample "$child"; c4=$cpu k4=$ticks n4=$now
  fi
  running "$child" || { echo "bench: quenmira ended during the measurement" >&2; exit 1; }
  kill -TERM "$child"
  wait_child 10 "quenmira /S"
  hz=$(getconf CLK_TCK)
  awk -v c1="$c1" -v c2="$c2" -v c3="$c3" -v c4="$c4" -v k1="$k1" -v k2="$k2" -v k3="$k3" -v k4="$k4" \
      -v x1="$x1" -v x2="$x2" -v x3="$x3" -v x4="$x4" \
      -v n1="$n1" -v n2="$n2" -v n3="$n3" -v n4="$n4" -v hz="$hz" -v full=$([ "$mode" = full ] && echo 1 || echo 0) \
      -v w1=$((first + 800000000)) -v w2=$((first + 3300000000)) \
      -v t1=$((first + 8000000000)) -v t2=$((first + 12000000000)) '
    $1 == "swap" && $2 >= w1 && $2 < w2 { waiting++ }
    $1 == "swap" && $2 >= t1 && $2 < t2 { touring++ }
    END {
      printf "cpu_waiting_pct=%.3f\n", 100 * (c2 - c1) / (n2 - n1)
      printf "cpu_waiting_stat_pct=%.2f\n", 100 * (k2 - k1) / hz / ((n2 - n1) / 1e9)
      printf "xserver_waiting_pct=%.3f\n", 100 * (x2 - x1) / (n2 - n1)
      printf "swaps_waiting=%d\n", waiting
      if (full) {
        printf "cpu_touring_pct=%.3f\n", 100 * (c4 - c3) / (n4 - n3)
        printf "cpu_touring_stat_pct=%.2f\n", 100 * (k4 - k3) / hz / ((n4 - n3) / 1e9)
        printf "xserver_touring_pct=%.3f\n", 100 * (x4 - x3) / (n4 - n3)
        printf "swaps_touring_per_s=%.3f\n", touring / ((t2 - t1) / 1e9)
      }
    }' "$count"
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
if awk -v l="${load_before%% *}" -v n="$(nproc)" 'BEGIN { exit !(l > n / 2) }'; then
  echo "bench: the machine is busy (load average $load_before on $(nproc) cores); the figures will spread" >&2
fi
sizes=(1920x1080 1024x768)
declare -A disp xserver
for size in "${sizes[@]}"; do
  start_xvfb "$size"
  disp[$size]=$display xserver[$size]=$server
done
declare -A r  # results by name@size

for size in "${sizes[@]}"; do
  d=${disp[$size]}
  echo "== start-up at $size: $runs runs each, alternating (plus one warm-up)" >&2
  first_frame_run "$tmp/warm" "$d" 2 "$exe" /S >/dev/null
  first_frame_run "$tmp/warm" "$d" 1 "$floor" >/dev/null
  : >"$tmp/p-$size"; : >"$tmp/f-$size"
  for ((i = 0; i < runs; ++i)); do
    first_frame_run "$tmp/one" "$d" 2 "$exe" /S >>"$tmp/p-$size"
    first_frame_run "$tmp/one" "$d" 1 "$floor" >>"$tmp/f-$size"
  done
  r[p_swap1@$size]=$(field swap1_ns <"$tmp/p-$size" | median)
  r[p_swap2@$size]=$(field swap2_ns <"$tmp/p-$size" | median)
  r[p_rss@$size]=$(field rss1_kb <"$tmp/p-$size" | median)
  r[p_rss2@$size]=$(field rss2_kb <"$tmp/p-$size" | median)
  r[f_swap1@$size]=$(field swap1_ns <"$tmp/f-$size" | median)
  r[f_rss@$size]=$(field rss1_kb <"$tmp/f-$size" | median)
  while IFS== read -r k v; do r[p_$k@$size]=$v; done < <(steps <"$tmp/p-$size")
  while IFS== read -r k v; do r[f_$k@$size]=$v; done < <(steps <"$tmp/f-$size")

  echo "== frame cost and Timer1 in process at $size" >&2
  (export DISPLAY=$d; exec "$frame_cost") </dev/null >"$tmp/fc-$size" 2>>"$tmp/programs.log" &
  child=$!
  wait_child 90 frame_cost
  grep -q '^cpu_touring_inproc_pct=' "$tmp/fc-$size" || { echo "bench: frame_cost failed" >&2; tail -n 20 "$tmp/programs.log" >&2; exit 1; }
  while IFS== read -r k v; do r[$k@$size]=$v; done <"$tmp/fc-$size"

  echo "== waiting and touring from outside at $size (13 s)" >&2
  tour_run "$d" "${xserver[$size]}" full >"$tmp/tour-$size"
  while IFS== read -r k v; do r[$k@$size]=$v; done <"$tmp/tour-$size"
done

# The floor for the waiting CPU: an X client that wakes 64 times a second and does nothing else,
# sampled over the same window after its start.
echo "== a bare 64/s timer (4 s)" >&2
now_ns; idle_start=$now
(export DISPLAY=${disp[1024x768]}; exec "$idle_floor" 4) </dev/null >>"$tmp/programs.log" 2>&1 &
child=$!
sleep_until $((idle_start + 800000000)); cpu_sample "$child"; c1=$cpu n1=$now
sleep_until $((idle_start + 3300000000)); cpu_sample "$child"; c2=$cpu n2=$now
wait_child 10 floor_idle_timer
r[idle_floor_pct]=$(calc "printf \"%.3f\", 100 * ($c2 - $c1) / ($n2 - $n1)")

# Waiting once more, under a window manager, as on a desktop: the focus and active-window queries
# of every tick then go through EWMH properties.
wm=no
if command -v openbox >/dev/null; then
  size=1024x768
  echo "== waiting from outside at $size under openbox (4 s)" >&2
  start_xvfb "$size"
  wm_display=$display wm_server=$server
  DISPLAY=$wm_display openbox --sm-disable </dev/null >"$tmp/openbox.log" 2>&1 &
  servers+=($!)
  for ((i = 0; i < 300; ++i)); do
    if DISPLAY=$wm_display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then wm=yes; break; fi
    nap 0.02
  done
  if [ "$wm" = yes ]; then
    tour_run "$wm_display" "$wm_server" waiting >"$tmp/tour-wm"
    while IFS== read -r k v; do r[$k@wm]=$v; done <"$tmp/tour-wm"
  fi
fi
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# ---- the table ----------------------------------------------------------------------------------
# Each row: figure | quenmira | floor | ratio | goal | met. Numbers go through awk for the arithmetic.

table=$tmp/table.md
{
  echo "| figure | quenmira | floor | ratio | goal | met |"
  echo "|---|---|---|---|---|---|"
  for size in "${sizes[@]}"; do
    p=${r[p_swap1@$size]} f=${r[f_swap1@$size]} p2=${r[p_swap2@$size]}
    row "start to first swap (a black frame, see notes), $size (ms)" "$(calc "printf \"%.0f\", $p/1e6")" \
      "$(calc "printf \"%.0f\", $f/1e6")" "$(calc "printf \"%.2f×\", $p/$f")" "≤ 1.15× floor" \
      "$(calc "print ($p/$f <= 1.15) ? \"yes\" : \"**no**\"")"
    row "start to first frame showing the sphere (2nd swap), $size (ms)" "$(calc "printf \"%.0f\", $p2/1e6")" \
      "$(calc "printf \"%.0f\", $f/1e6")" "$(calc "printf \"%.2f×\", $p2/$f")" "≤ 1.08× floor" \
      "$(calc "print ($p2/$f <= 1.08) ? \"yes\" : \"**no**\"")"
  done
  for size in "${sizes[@]}"; do
    l=${r[list_redraw_ms@$size]} b=${r[bare_replay_ms@$size]} pa=${r[paint_ms@$size]}
    row "list_redraw, one frame, $size (ms)" "$(calc "printf \"%.2f\", $l")" "$(calc "printf \"%.2f\", $b")" \
      "$(calc "printf \"%.3f×\", $l/$b")" "≤ 1.05× bare replay" "$(calc "print ($l/$b <= 1.05) ? \"yes\" : \"**no**\"")"
    row "Paint rebuild (Picture1_Paint), one frame, $size (ms)" "$(calc "printf \"%.2f\", $pa")" \
      "$(calc "printf \"%.2f\", $b")" "$(calc "printf \"%.2f×\", $pa/$b")" "— (only on projection change)" "—"
  done
  for size in "${sizes[@]}"; do
    lm=${r[alloc_list_redraw_main@$size]} ln=${r[alloc_list_redraw_new@$size]} bm=${r[alloc_bare_main@$size]}
    ours=$(calc "d = $lm - $bm; if (d < 0) d = 0; printf \"%.2f\", d + $ln")
    row "allocations per list_redraw from our code, $size" "$ours (thread total $lm)" "bare replay: $bm" "n/a" \
      "0" "$(calc "print ($ours == 0) ? \"yes\" : \"**no**\"")"
  done
  for size in "${sizes[@]}"; do
    for phase in waiting touring; do
      t=${r[ticks_${phase}_per_s@$size]}
      row "Timer1 ticks/s $phase (in process), $size" "$(calc "printf \"%.2f\", $t")" "64 (nominal)" \
        "$(calc "printf \"%.3f×\", $t/64")" "64/s ± 5 %" "$(calc "print ($t >= 60.8 && $t <= 67.2) ? \"yes\" : \"**no**\"")"
    done
    s=${r[swaps_touring_per_s@$size]}
    row "swaps/s touring, 8–12 s after the first frame (quenmira /S), $size" "$(calc "printf \"%.2f\", $s")" \
      "64 (nominal)" "$(calc "printf \"%.3f×\", $s/64")" "64/s ± 5 %" "$(calc "print ($s >= 60.8 && $s <= 67.2) ? \"yes\" : \"**no**\"")"
  done
  idle=$(calc "printf \"%.2f\", ${r[idle_floor_pct]}")
  for size in "${sizes[@]}"; do
    cw=${r[cpu_waiting_pct@$size]} ct=${r[cpu_touring_pct@$size]}
    row "CPU waiting, 0.8–3.3 s after the first frame, $size (% of one core)" "$(calc "printf \"%.2f\", $cw")" \
      "0 (idle); $idle (X client, 64 wake-ups/s)" "n/a; $(calc "d = ${r[idle_floor_pct]}; if (d > 0) printf \"%.1f×\", $cw/d; else printf \"n/a\"") the wake-ups" "< 1 %" \
      "$(calc "print ($cw < 1) ? \"yes\" : \"**no**\"")"
    row "CPU touring, 8–12 s after the first frame, $size (% of one core)" "$(calc "printf \"%.1f\", $ct")" \
      "0 (idle process)" "n/a" "—" "—"
  done
  if [ "$wm" = yes ]; then
    cw=${r[cpu_waiting_pct@wm]}
    row "CPU waiting under openbox, 1024x768 (% of one core)" "$(calc "printf \"%.2f\", $cw")" \
      "0 (idle); $idle (X client, 64 wake-ups/s)" "n/a; $(calc "d = ${r[idle_floor_pct]}; if (d > 0) printf \"%.1f×\", $cw/d; else printf \"n/a\"") the wake-ups" "< 1 %" \
      "$(calc "print ($cw < 1) ? \"yes\" : \"**no**\"")"
  fi
  for size in "${sizes[@]}"; do
    pr=${r[p_rss2@$size]} fr=${r[f_rss@$size]}
    row "peak RSS at the first frame showing the sphere, $size (MiB)" "$(calc "printf \"%.1f\", $pr/1024")" "$(calc "printf \"%.1f\", $fr/1024")" \
      "$(calc "printf \"%.2f× (%+.1f MiB)\", $pr/$fr, ($pr-$fr)/1024")" "≤ floor + 16 MiB" \
      "$(calc "print ($pr - $fr <= 16384) ? \"yes\" : \"**no**\"")"
  done
} >"$table"

# The registry parse section (bench/registry_parse.sh) is kept as it was.
kept=$(sed -n '/^<!-- registry-parse -->/,/^<!-- \/registry-parse -->/p' "$root/bench/RESULTS.md" 2>/dev/null || true)

# Where the start-up time goes: the probe's steps, program beside floor, at both sizes.
steps_table=$tmp/steps.md
{
  echo "| step | quenmira 1920x1080 | floor 1920x1080 | quenmira 1024x768 | floor 1024x768 |"
  echo "|---|---|---|---|---|"
  step_row() {  # label, step
    printf '| %s | %s | %s | %s | %s |\n' "$1" "${r[p_$2@1920x1080]:-—}" "${r[f_$2@1920x1080]:-—}" \
      "${r[p_$2@1024x768]:-—}" "${r[f_$2@1024x768]:-—}"
  }
  step_row "exec to the GL driver loaded (the first format query answered)" step_config
  step_row "driver loaded to a current context" step_current
  step_row "context to the texture upload (quenmira: largest size, folder, BMP written and read back; floor: JPEG read and decoded)" step_upload0
  step_row "the texture upload, glTexImage2D 2048 by 2048" step_upload
  step_row "upload to the first display list (quenmira: file and folder removed, wheel hook, task list, cursor, form shown, Resize)" step_list
  step_row "first list compiled and drawn, swapped, finished (quenmira: the black frame; floor: its only frame)" step_swap1
  step_row "second list compiled and drawn, swapped, finished (quenmira only)" step_swap2
} >"$steps_table"

cpu_model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)
v() { echo "${r[$1]:-?}"; }
{
  echo "# Benchmark results"
  echo
  echo "Written by \`bench/run.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'); $(nproc) cores${cpu_model:+ ($cpu_model)};"
  echo "load average $load_before before the run, $load_after after it; niceness $(nice). Xvfb with software GL"
  echo "(LIBGL_ALWAYS_SOFTWARE=1), Release build, no window manager unless said. Start-up figures are"
  echo "medians of $runs runs a resolution, alternating program and floor; frame costs are medians of"
  echo "batch means."
  echo
  cat "$table"
  echo
  echo "Where the start-up time goes: medians of each step over the same runs (ms). The probe notes"
  echo "when each program passes the same GL calls, so one run splits the same way for both."
  echo
  cat "$steps_table"
  echo
  echo "Notes:"
  echo "- Start-up runs from just before exec to the end of a swap (glFinish, XSync), timed by a"
  echo "  preloaded probe; the floor (bench/floor_first_frame.cpp) decodes, uploads and draws the same"
  echo "  textured sphere and swaps once. The program's first swap is the Paint inside view_refresh's"
  echo "  otoc, before Pohled has set the viewport and the projection: a black frame. The sphere is on"
  echo "  screen from the second swap."
  echo "- The layer decodes the panorama on a helper thread while the GL driver loads (the first two"
  echo "  steps), so quenmira's step to the upload holds only the BMP file written and read back, where"
  echo "  the floor reads and decodes its JPEG. On the way to the first frame quenmira loads neither the"
  echo "  cursor library nor the X locale database (tests/viewer/test_viewer_start.cpp). The decoding"
  echo "  shares the machine with the driver's loading, which then takes longer than the floor's; what"
  echo "  quenmira adds beyond that is the file's round trip and the second list with its frame."
  echo "  Measured beside this table: without the helper the start takes about 12 ms longer; started"
  echo "  once the driver has loaded, it slows making the context instead and the start is 5 ms later."
  echo "- Large blocks stay in one heap and freed ones stay in memory (platform/heap.h): the block read"
  echo "  back from the file takes the decoded image's pages (the read: about 3 ms, against 7.6 ms into"
  echo "  fresh pages), and the driver's own large blocks are reused for the frames as well."
  echo "- Peak RSS at the program's first swap: $(calc "printf \"%.1f / %.1f\", $(v p_rss@1920x1080)/1024, $(v p_rss@1024x768)/1024") MiB (1920x1080 / 1024x768)."
  echo "- Allocations: every malloc-family call on the viewer's thread is counted; the GL driver and Xlib"
  echo "  make as many per frame in the bare replay, so \"our code\" is the difference plus every"
  echo "  operator new. A Paint rebuild makes $(v alloc_paint_main@1024x768) a frame (1024x768), inside the GL driver"
  echo "  while it compiles the display list (operator new: $(v alloc_paint_new@1024x768))."
  echo "- CPU is the sum of the process's threads (/proc/PID/task/*/schedstat) as % of one core; from"
  echo "  utime+stime the waiting figures read $(v cpu_waiting_stat_pct@1920x1080) % / $(v cpu_waiting_stat_pct@1024x768) %."
  echo "  The X server meanwhile: $(v xserver_waiting_pct@1920x1080) % / $(v xserver_waiting_pct@1024x768) % waiting," \
    "$(v xserver_touring_pct@1920x1080) % / $(v xserver_touring_pct@1024x768) % touring${r[xserver_waiting_pct@wm]:+, $(v xserver_waiting_pct@wm) % waiting under openbox}."
  echo "  Frames while waiting (0 expected): $(v swaps_waiting@1920x1080) / $(v swaps_waiting@1024x768)."
  echo "  In process, over the Timer1 windows: waiting $(v cpu_waiting_inproc_pct@1920x1080) % / $(v cpu_waiting_inproc_pct@1024x768) %," \
    "touring $(v cpu_touring_inproc_pct@1920x1080) % / $(v cpu_touring_inproc_pct@1024x768) %."
  echo "- Swaps/s touring counts one swap a tick; tick 600 (a stage boundary inside the window) draws two."
  echo "- A shared or loaded machine spreads these figures; compare ratios from one run, not across runs."
} >"$root/bench/RESULTS.md"
[ -z "$kept" ] || printf '\n%s\n' "$kept" >>"$root/bench/RESULTS.md"

cat "$table"
echo
echo "(kept in bench/RESULTS.md)"
