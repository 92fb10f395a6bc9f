#!/usr/bin/env bash
# The window front end's footprint under a private Xvfb: host CPU in percent of one core, wake-ups
# a second of the whole process (context switches of all its threads), its threads and resident
# memory; first with the menu idle, then (when xdotool is installed) with music 1 playing. Then
# fullscreen on a 1920×1080 and a 3840×2160 screen: the resident memory beyond the window's own
# screen surface (width × height × 4 bytes, which the software renderer holds in shared memory)
# on the menu and on an article's text screen.
# Targets: CPU below 2 % idle and 3 % with music, at most 150 wake-ups a second, at most 40 MB
# resident; at most 30 MB beyond the screen surface at any size.
#
#   bench/window_cpu.sh [DISKMAG] [DISK_DIR]
#
# DISKMAG defaults to build/diskmag, DISK_DIR to the built-in demo disk (whose third entry is an
# article). WINDOW_CPU_SECONDS sets the measuring interval (default 20). The audio goes to SDL's
# dummy driver unless SDL_AUDIODRIVER says otherwise.
set -euo pipefail

binary=$(realpath "${1:-build/diskmag}")
disk=${2:+$(realpath "$2")}
seconds=${WINDOW_CPU_SECONDS:-20}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

work=$(mktemp -d)
xvfb_pid=""
diskmag_pid=""
stop_display() {
  [ -n "$diskmag_pid" ] && kill "$diskmag_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  diskmag_pid="" xvfb_pid=""
}
trap 'stop_display; rm -rf "$work"' EXIT

# A private Xvfb of the screen size given (WIDTHxHEIGHT) as DISPLAY: a free display number, which
# Xvfb writes to the pipe once it accepts clients.
start_display() {
  local display_fd display_number
  exec {display_fd}<> <(:)
  Xvfb -displayfd "$display_fd" -screen 0 "$1x24" -noreset -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  read -r -t 10 -u "$display_fd" display_number
  export DISPLAY=":$display_number" SDL_VIDEODRIVER=x11
}

# diskmag with the options given, from an empty folder (so that without DISK_DIR the built-in
# demo disk is shown); fails when it does not come up.
start_diskmag() {
  (cd "$work" && exec "$binary" "$@" --shot-dir "$work" ${disk:+"$disk"}) >"$work/diskmag.log" 2>&1 &
  diskmag_pid=$!
  sleep 3
  if ! kill -0 "$diskmag_pid" 2>/dev/null; then
    echo "diskmag did not start:" >&2
    cat "$work/diskmag.log" >&2
    exit 1
  fi
}

start_display 1280x1024
start_diskmag --scale 1

cpu_ticks() { awk '{print $14 + $15}' "/proc/$diskmag_pid/stat"; }
# Context switches of every thread: each one is a wake-up of that thread.
switches() {
  cat /proc/"$diskmag_pid"/task/*/status 2>/dev/null |
    awk '/^(non)?voluntary_ctxt_switches/ {n += $2} END {print n}'
}

# CPU (user + system, all threads) in percent of one core and wake-ups a second over the
# interval, then the threads and the resident memory at its end.
measure() {
  local label=$1 target=$2 hz cpu0 cpu1 wake0 wake1 threads rss
  hz=$(getconf CLK_TCK)
  cpu0=$(cpu_ticks)
  wake0=$(switches)
  sleep "$seconds"
  cpu1=$(cpu_ticks)
  wake1=$(switches)
  threads=$(ls "/proc/$diskmag_pid/task" | wc -l)
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$diskmag_pid/status")
  awk -v label="$label" -v target="$target" -v t=$((cpu1 - cpu0)) -v hz="$hz" -v s="$seconds" \
    -v w=$((wake1 - wake0)) -v threads="$threads" -v rss="$rss" 'BEGIN {
      printf "%s %.1f %% of one core (target < %s %%), %.0f wake-ups/s (target <= 150), ", \
        label, 100 * t / hz / s, target, w / s
      printf "%d threads, %.1f MB resident (target <= 40)\n", threads, rss / 1024
    }'
}

echo "over ${seconds} s each:"
measure "idle menu: " 2
# GL libraries mapped: none is wanted where the software path serves.
echo "GL libraries mapped: $(grep -cE 'lib(GL|GLX|EGL|gallium|LLVM)' "/proc/$diskmag_pid/maps" || true)"

if command -v xdotool >/dev/null; then
  window=$(xdotool search --sync --class '^diskmag$' | head -n 1)
  # Music 1 is the button at x 588-610, y 180-205 of the 640x480 menu (window at scale 1).
  xdotool mousemove --window "$window" 598 192 mousedown 1 sleep 0.05 mouseup 1
  sleep 2
  measure "with music:" 3
else
  echo "with music: not measured (needs xdotool to press the music button)"
fi

kill -TERM "$diskmag_pid"
status=0
wait "$diskmag_pid" || status=$?
diskmag_pid=""
echo "stopped by SIGTERM with exit status $status (expected 0)"
stop_display

command -v xdotool >/dev/null || {
  echo "large screens: not measured (needs xdotool to open an article)"
  exit "$status"
}

# The resident memory beyond the surface of a WIDTH × HEIGHT window, and the shared memory the
# renderer's surface takes, both in MB.
beyond_surface() {
  awk -v surface=$(($1 * $2 * 4)) '/^VmRSS/ {rss = $2} /^RssShmem/ {shm = $2}
    END {printf "%.1f MB beyond the surface (target <= 30; %.1f MB resident, the surface %.1f MB, shared memory %.1f MB)", \
      (rss * 1024 - surface) / 1048576, rss / 1024, surface / 1048576, shm / 1024}' \
    "/proc/$diskmag_pid/status"
}

# Fullscreen on a screen of each size; without a window manager to do it, the window is moved and
# sized to fill the screen as one would.
for screen in 1920x1080 3840x2160; do
  width=${screen%x*} height=${screen#*x}
  start_display "$screen"
  start_diskmag --fullscreen
  window=$(xdotool search --sync --class '^diskmag$' | head -n 1)
  xdotool windowmove "$window" 0 0 windowsize "$window" "$width" "$height"
  sleep 2
  echo "fullscreen $screen, menu:    $(beyond_surface "$width" "$height")"
  xdotool key --window "$window" Down Down Return
  sleep 3
  echo "fullscreen $screen, article: $(beyond_surface "$width" "$height")"
  stop_display
done
exit "$status"
