# Sourced by the window tests: a work folder (also XDG_STATE_HOME) and a private Xvfb as DISPLAY,
# both gone at the exit (with the program the test started, when it names it in $program), and
# the demo disk in $work/disk. Needs $diskmag and the test's name in $name; display_answers tells
# whether the server still answers. Then what the tests watch the window with: the program they
# start (its standard error in $work/err, its pid in $program), its window, and Shift+F12
# screenshots.
work=$(mktemp -d "${TMPDIR:-/tmp}/diskmag-$name.XXXXXX")
xvfb=""
program=""
cleanup() {
  [[ -n $program ]] && kill "$program" 2>/dev/null && wait "$program" 2>/dev/null
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# The list of recent disks goes into the work folder, never the user's own; and no session bus,
# whose desktop portal would answer the window's chooser in the test's place.
export XDG_STATE_HOME="$work/state"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"

# -noreset: the server would otherwise reset whenever its last client leaves (each xdotool call,
# a program the test stops), and a program connecting during that reset finds no display.
exec 3<> >(:)
Xvfb -displayfd 3 -screen 0 "${screen:-1024x768x24}" -noreset -nolisten tcp >/dev/null 2>&1 3>"$work/display" &
xvfb=$!
# Its display number, then the server answering: a minute at most for each.
display_answers() { xdpyinfo >/dev/null 2>&1; }
for _ in $(seq 600); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
for _ in $(seq 600); do display_answers && break; sleep 0.1; done
"$diskmag" demo-disk "$work/disk" >/dev/null

deadline_s=60
# A screen is taken as settled when its screenshots stay the same for this long.
settled_s=1

# Runs "$@" every 50 ms until it succeeds; fails after the deadline.
wait_until() {
  local end=$((SECONDS + deadline_s))
  until "$@"; do
    ((SECONDS < end)) || { echo "timed out waiting for: $*; the program said: $(cat "$work/err")"; return 1; }
    sleep 0.05
  done
}

# Whether the program's window is there (its id then in $window); ends the test when the program
# has ended.
window_found() {
  if ! kill -0 "$program" 2>/dev/null; then
    echo "diskmag ended before its window came: $(cat "$work/err")"
    echo "Xvfb on $DISPLAY: $(kill -0 "$xvfb" 2>/dev/null && echo running || echo gone)," \
      "$(display_answers && echo answering || echo not answering)"
    exit 1
  fi
  # By class: the UTF-8 title is past what xdotool reads without a locale of its own.
  window=$(xdotool search --pid "$program" --class "^diskmag$" 2>/dev/null | head -1) && [[ -n $window ]]
}

# Whether the window's UTF-8 title is $1.
title_is() {
  [[ $(xprop -id "$window" _NET_WM_NAME 2>/dev/null) == "_NET_WM_NAME(UTF8_STRING) = \"$1\"" ]]
}

# Starts "diskmag --choose" in $work/elsewhere (a folder without menu.dat, made by the test) and
# waits until its window shows the demo disk, settled.
start_chooser_elsewhere() {
  cd "$work/elsewhere"
  SDL_AUDIODRIVER=dummy "$diskmag" --choose --scale 1 --shot-dir "$work/shots" >/dev/null \
    2>"$work/err" &
  program=$!
  wait_until window_found
  wait_until title_is "diskmag — Demo"
  wait_settled
}

shots_saved() { grep -c "^diskmag: screenshot " "$work/err" || true; }
more_shots_than() { (($(shots_saved) > $1)); }

# Takes a Shift+F12 screenshot (the screen itself, at its own size) once the window says it saved
# it; prints its path.
take_shot() {
  local before
  before=$(shots_saved)
  xdotool key --window "$window" shift+F12
  wait_until more_shots_than "$before"
  grep "^diskmag: screenshot " "$work/err" | tail -1 | sed 's/^diskmag: screenshot //'
}

# Waits until the screen is one that the command `$1` accepts (given the shot's path; any screen
# without it) and has stayed the same for settled_s: the program has done what the input before
# led to. The last shot in $settled.
wait_settled() {
  local end=$((SECONDS + deadline_s)) shot previous="" since=0
  while ((SECONDS < end)); do
    shot=$(take_shot)
    if [[ -n $previous ]] && cmp -s "$shot" "$previous" && { [[ $# -eq 0 ]] || "$1" "$shot"; }; then
      if (($(date +%s%N) - since >= settled_s * 1000000000)); then
        settled=$shot
        return 0
      fi
    else
      since=$(date +%s%N)
    fi
    previous=$shot
    sleep 0.1
  done
  echo "timed out waiting for a settled ${1:-} screen"
  return 1
}
