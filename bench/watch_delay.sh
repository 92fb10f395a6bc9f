#!/usr/bin/env bash
# The delay of --watch in the window: from an edit of artikel.dat while an article is open to the
# window showing the new text on the same page, measured by the window test
# (tests/window/watch_article.sh, on a private Xvfb). An upper bound: the headless run that makes
# the expected screen starts after the edit and is counted, and the screenshot polling adds up to
# 0.3 s.
# Prints each run's delay and the median.
#
#   bench/watch_delay.sh [DISKMAG_BINARY] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
diskmag=${1:-$root/build/diskmag}
runs=${2:-5}
delays=()
for _ in $(seq "$runs"); do
  line=$("$root/tests/window/watch_article.sh" "$diskmag")
  delay=$(grep -o 'after [0-9.]* s' <<<"$line" | awk '{print $2}')
  echo "run: $delay s"
  delays+=("$delay")
done
printf '%s\n' "${delays[@]}" | sort -n | awk '{v[NR]=$1} END {printf "median of %d runs: %.2f s\n", NR, v[int((NR+1)/2)]}'
