# Sourced by the window tests: a work folder and a private Xvfb as DISPLAY, both gone at the exit
# (with the program the test started, when it names it in $program), and the demo disk in
# $work/disk. Needs $diskmag and the test's name in $name; display_answers tells whether the
# server still answers.
work=$(mktemp -d "${TMPDIR:-/tmp}/diskmag-$name.XXXXXX")
xvfb=""
program=""
cleanup() {
  [[ -n $program ]] && kill "$program" 2>/dev/null && wait "$program" 2>/dev/null
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

exec 3<> >(:)
Xvfb -displayfd 3 -screen 0 "${screen:-1024x768x24}" -nolisten tcp >/dev/null 2>&1 3>"$work/display" &
xvfb=$!
# Its display number, then the server answering: a minute at most for each.
display_answers() { xdpyinfo >/dev/null 2>&1; }
for _ in $(seq 600); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
for _ in $(seq 600); do display_answers && break; sleep 0.1; done
"$diskmag" demo-disk "$work/disk" >/dev/null
