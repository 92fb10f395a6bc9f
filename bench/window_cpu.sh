#!/usr/bin/env bash
# Host CPU used by the window front end, in percent of one core, its resident memory and its
# wake-ups a second, measured under a private Xvfb: first with the menu idle, then (when xdotool
# is installed) with music 1 playing.
# Targets: idle below 3 %, with music below 6 %.
#
#   bench/window_cpu.sh [DISKMAG] [DISK_DIR]
#
# DISKMAG defaults to build/diskmag, DISK_DIR to the built-in demo disk. WINDOW_CPU_SECONDS sets
# the measuring interval (default 20). The audio goes to SDL's dummy driver unless
# SDL_AUDIODRIVER says otherwise.
set -euo pipefail

binary=$(realpath "${1:-build/diskmag}")
disk=${2:+$(realpath "$2")}
seconds=${WINDOW_CPU_SECONDS:-20}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

work=$(mktemp -d)
xvfb_pid=""
diskmag_pid=""
cleanup() {
  [ -n "$diskmag_pid" ] && kill "$diskmag_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A free display: Xvfb writes its number to the pipe once it accepts clients.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -noreset -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 10 -u "$display_fd" display_number
export DISPLAY=":$display_number" SDL_VIDEODRIVER=x11

# Run from an empty folder, so that without DISK_DIR the built-in demo disk is shown.
(cd "$work" && exec "$binary" --scale 1 --shot-dir "$work" ${disk:+"$disk"}) >"$work/diskmag.log" 2>&1 &
diskmag_pid=$!
sleep 3
if ! kill -0 "$diskmag_pid" 2>/dev/null; then
  echo "diskmag did not start:" >&2
  cat "$work/diskmag.log" >&2
  exit 1
fi

# Over the interval: CPU seconds (user + system, all threads) of the process as a percentage of
# one core, then its resident memory at the end and the context switches of all its threads a
# second (each one a wake-up of a thread that slept or was preempted).
switches() {
  cat /proc/"$diskmag_pid"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ {n += $2} END {print n + 0}'
}
measure() {
  local hz start end switches_start switches_end rss_kb
  hz=$(getconf CLK_TCK)
  start=$(awk '{print $14 + $15}' "/proc/$diskmag_pid/stat")
  switches_start=$(switches)
  sleep "$seconds"
  end=$(awk '{print $14 + $15}' "/proc/$diskmag_pid/stat")
  switches_end=$(switches)
  rss_kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$diskmag_pid/status")
  awk -v t=$((end - start)) -v hz="$hz" -v s="$seconds" -v rss="$rss_kb" \
    -v w=$((switches_end - switches_start)) \
    'BEGIN {printf "%.1f %% of one core over %d s, resident %.1f MB, %.1f wake-ups/s", 100 * t / hz / s, s, rss / 1024, w / s}'
}

echo "idle menu:  $(measure) (target < 3 %)"

if command -v xdotool >/dev/null; then
  window=$(xdotool search --sync --name '^diskmag' | head -n 1)
  # Music 1 is the button at x 588-610, y 180-205 of the 640x480 menu (window at scale 1).
  xdotool mousemove --window "$window" 598 192 mousedown 1 sleep 0.05 mouseup 1
  sleep 2
  echo "with music: $(measure) (target < 6 %)"
else
  echo "with music: not measured (needs xdotool to press the music button)"
fi

kill -TERM "$diskmag_pid"
status=0
wait "$diskmag_pid" || status=$?
diskmag_pid=""
echo "stopped by SIGTERM with exit status $status (expected 0)"
