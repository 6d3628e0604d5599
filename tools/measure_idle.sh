#!/bin/bash
# Processor use, peak memory and start-up time of the real program in a 960x720 window of
# a private X server, beside the bare SDL2 reference program (bench/sdl_reference):
# start-up to the first picture, then a vehicle page open with the pointer still, then
# with the pointer moving over the page at about 100 moves a second (xdotool).
# The reference program renders 10 times a second for the still case and 70 for the moving.
# Usage: tools/measure_idle.sh [program file, default build-rel/varnok] [seconds, default 10]
# Needs Xvfb, xdotool and a bench build (VARNOK_BENCH) next to the program file. Every
# process it starts is ended by its id.
set -euo pipefail

program=${1:-build-rel/varnok}
seconds=${2:-10}
settle=2
bench_dir="$(dirname "$program")/bench"
reference="$bench_dir/sdl_reference"
probe="$bench_dir/first_frame_probe"
for file in "$program" "$reference" "$probe"; do
  [ -f "$file" ] || { echo "no $file (build the target program with -DVARNOK_BENCH=ON)" >&2; exit 2; }
done
command -v Xvfb >/dev/null || { echo "Xvfb is missing (Debian package xvfb)" >&2; exit 2; }
command -v xdotool >/dev/null || { echo "xdotool is missing" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
stop_program() {
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  program_pid=""
}
cleanup() {
  stop_program
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

clk_tck=$(getconf CLK_TCK)
# utime + stime of a process (all its threads), in clock ticks.
ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
now() { date +%s.%N; }

# Prints "<program %> <X server %> <seconds>" of one core while the given command runs
# (or for the measuring time when none is given).
measure() {
  local p0 x0 t0 p1 x1 t1
  p0=$(ticks "$program_pid"); x0=$(ticks "$xvfb_pid"); t0=$(now)
  if [ $# -gt 0 ]; then "$@" >/dev/null; else sleep "$seconds"; fi
  p1=$(ticks "$program_pid"); x1=$(ticks "$xvfb_pid"); t1=$(now)
  awk -v p="$((p1 - p0))" -v x="$((x1 - x0))" -v t0="$t0" -v t1="$t1" -v hz="$clk_tck" \
    'BEGIN { w = t1 - t0; printf "%.1f %.1f %.2f\n", 100 * p / hz / w, 100 * x / hz / w, w }'
}

# Starts a program in $work with the probe watching for its first picture; sets
# program_pid, window and startup_ms.
start() {
  local title=$1
  shift
  "$probe" "$title" >"$work/first" &
  local probe_pid=$!
  sleep 0.3  # the probe is polling
  (cd "$work" && date +%s%N >"$work/exec" && exec "$@" >"$work/stdout" 2>"$work/stderr") &
  program_pid=$!
  wait "$probe_pid" || { echo "no picture from $*" >&2; cat "$work/stderr" >&2; exit 1; }
  startup_ms=$(awk -v a="$(cat "$work/exec")" -v b="$(cat "$work/first")" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n1)
  xdotool windowmove "$window" 0 0
}

# The host pixel where the program's pointer sprite has its top-left corner at (x, y):
# the window is 960x720, 3 by 3.6 host pixels a frame pixel, the sprite's centre 8 further.
host() { echo "$(( ($1 + 8) * 3 )) $(( (($2 + 8) * 36 + 9) / 10 ))"; }
click_at() {
  # shellcheck disable=SC2046
  xdotool mousemove --window "$window" $(host "$1" "$2") mousedown 1 sleep 0.08 mouseup 1 sleep 0.4
}

# About 100 moves a second over the page for the measuring time, along a zigzag.
moves="$work/moves"
: >"$moves"
count=$((seconds * 100))
for i in $(seq 0 $((count - 1))); do
  x=$(( 40 + (i * 7) % 560 )); y=$(( 120 + (i * 13) % 500 ))
  printf 'mousemove --window %%W %d %d sleep 0.01\n' "$x" "$y" >>"$moves"
done
move_pointer() { xdotool $(sed "s/%W/$window/" "$moves" | tr '\n' ' '); }

hwm() { awk '/^VmHWM:/ {print $2}' "/proc/$program_pid/status"; }

# The editor: a fresh copy in a directory of its own, so a stray Save writes nothing elsewhere.
cp "$program" "$work/varnok"
start "Varnok - editor" ./varnok
editor_startup=$startup_ms
before=$(xdotool getmouselocation)
click_at 144 84  # ends the title; the program then parks the pointer itself
[ "$(xdotool getmouselocation)" != "$before" ] || { echo "the title screen did not end" >&2; exit 1; }
click_at 40 45   # Vehicles
click_at 80 42   # Light tank: its page opens
# shellcheck disable=SC2046
xdotool mousemove --window "$window" $(host 160 120)
sleep "$settle"
read -r e_still e_still_x e_still_wall < <(measure)
read -r e_move e_move_x e_move_wall < <(measure move_pointer)
e_hwm=$(hwm)
e_threads=$(awk '/^Threads:/ {print $2}' "/proc/$program_pid/status")
xdotool keydown Escape
sleep 0.2
xdotool keyup Escape
exit_code="(still running, ended by the script)"
for _ in $(seq 50); do
  if ! kill -0 "$program_pid" 2>/dev/null; then
    set +e
    wait "$program_pid"
    exit_code=$?
    set -e
    program_pid=""
    break
  fi
  sleep 0.1
done
stop_program
editor_stderr=$(cat "$work/stderr")

# The reference program: still case at 10 renders a second, moving case at 70.
start "Varnok - reference" "$(realpath "$reference")" 10
reference_startup=$startup_ms
# shellcheck disable=SC2046
xdotool mousemove --window "$window" $(host 160 120)
sleep "$settle"
read -r r_still r_still_x r_still_wall < <(measure)
r_hwm_10=$(hwm)
stop_program
start "Varnok - reference" "$(realpath "$reference")" 70
sleep "$settle"
read -r r_move r_move_x r_move_wall < <(measure move_pointer)
r_hwm_70=$(hwm)
r_threads=$(awk '/^Threads:/ {print $2}' "/proc/$program_pid/status")
stop_program

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "-" }'; }
echo "program file: $program ($(stat -c %s "$program") bytes); reference: $reference"
printf '%-46s %14s %14s %8s\n' "" "editor" "reference" "ratio"
printf '%-46s %12s %% %12s %% %8s\n' "page, pointer still (${e_still_wall} s): process CPU" "$e_still" "$r_still" "$(ratio "$e_still" "$r_still")"
printf '%-46s %12s %% %12s %%\n' "  X server CPU" "$e_still_x" "$r_still_x"
printf '%-46s %12s %% %12s %% %8s\n' "pointer moving (${e_move_wall} s): process CPU" "$e_move" "$r_move" "$(ratio "$e_move" "$r_move")"
printf '%-46s %12s %% %12s %%\n' "  X server CPU" "$e_move_x" "$r_move_x"
printf '%-46s %11s kB %11s kB\n' "peak resident memory (VmHWM)" "$e_hwm" "$r_hwm_70 (10/s: $r_hwm_10)"
printf '%-46s %11s ms %11s ms\n' "exec to the first picture" "$editor_startup" "$reference_startup"
printf '%-46s %14s %14s\n' "threads" "$e_threads" "$r_threads"
echo "(reference: 10 renders/s when still, 70 renders/s when moving; $count pointer moves in each moving case)"
echo "editor exit code after Escape: ${exit_code}"
[ -n "$editor_stderr" ] && { echo "editor standard error:"; sed 's/^/  /' <<<"$editor_stderr"; }
exit 0
