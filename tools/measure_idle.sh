#!/bin/bash
# Processor use and peak memory of the real program in a window of a private X server:
# some seconds on the title screen, then as long in the frame loop with the pointer still.
# Usage: tools/measure_idle.sh [program file, default build-rel/varnok] [seconds, default 10]
# Needs Xvfb and xdotool. Every process it starts is ended by its id.
set -euo pipefail

program=${1:-build-rel/varnok}
seconds=${2:-10}
settle=2
[ -f "$program" ] || { echo "no program file at $program (build the target program)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing (Debian package xvfb)" >&2; exit 2; }
command -v xdotool >/dev/null || { echo "xdotool is missing" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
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

# A fresh copy in a directory of its own: a stray Save would write nothing elsewhere.
cp "$program" "$work/varnok"
(cd "$work" && exec ./varnok >"$work/stdout" 2>"$work/stderr") &
program_pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Varnok - editor$' | head -n1) || true
[ -n "$window" ] || { echo "no window appeared" >&2; cat "$work/stderr" >&2; exit 1; }

clk_tck=$(getconf CLK_TCK)
# utime + stime of a process (all its threads), in clock ticks.
ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
now() { date +%s.%N; }

# Prints "<program %> <X server %>" of one core over the given seconds.
measure() {
  local p0 x0 t0 p1 x1 t1
  p0=$(ticks "$program_pid"); x0=$(ticks "$xvfb_pid"); t0=$(now)
  sleep "$seconds"
  p1=$(ticks "$program_pid"); x1=$(ticks "$xvfb_pid"); t1=$(now)
  awk -v p="$((p1 - p0))" -v x="$((x1 - x0))" -v t0="$t0" -v t1="$t1" -v hz="$clk_tck" \
    'BEGIN { w = t1 - t0; printf "%.1f %.1f %.2f\n", 100 * p / hz / w, 100 * x / hz / w, w }'
}

# The pointer rests in the window's middle, over nothing that reacts.
xdotool mousemove --window "$window" 300 300
sleep "$settle"
read -r title_cpu title_x title_wall < <(measure)

# A short press ends the title; the program then parks the pointer itself, which shows
# that the frame loop runs.
before=$(xdotool getmouselocation)
xdotool mousedown 1
sleep 0.05
xdotool mouseup 1
sleep "$settle"
[ "$(xdotool getmouselocation)" != "$before" ] || { echo "the title screen did not end" >&2; exit 1; }
read -r loop_cpu loop_x loop_wall < <(measure)

status=$(cat "/proc/$program_pid/status")
hwm=$(awk '/^VmHWM:/ {print $2}' <<<"$status")
rss=$(awk '/^VmRSS:/ {print $2}' <<<"$status")
threads=$(awk '/^Threads:/ {print $2}' <<<"$status")

# Escape is read as the keyboard's last key: hold it for a few frames.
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

echo "program file:            $program ($(stat -c %s "$program") bytes)"
echo "title screen, ${title_wall} s:  program ${title_cpu} % of one core, X server ${title_x} %"
echo "frame loop, ${loop_wall} s:    program ${loop_cpu} % of one core, X server ${loop_x} %"
echo "peak resident memory:    ${hwm} kB (VmHWM); resident at the end ${rss} kB; ${threads} threads"
echo "exit code after Escape:  ${exit_code}"
[ -s "$work/stderr" ] && { echo "standard error:"; sed 's/^/  /' "$work/stderr"; }
exit 0
