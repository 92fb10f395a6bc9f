#!/usr/bin/env bash
# Runs every libFuzzer harness of a fuzz build for a fixed time, each starting from its seed
# corpus in fuzz/corpus/<harness>/ (left unchanged: new inputs go to the work folder) and with
# the dictionary fuzz/dict/<harness>.dict where there is one.
#
#   fuzz/run_all.sh [-t SECONDS] [-j PARALLEL] [-k] [BUILD_DIR]
#
# SECONDS per harness (default 60), PARALLEL harnesses at a time (default 1), -k to keep going
# after a fault (libFuzzer's fork mode: every fault is saved and fuzzing goes on, for long runs),
# BUILD_DIR the fuzz build (default build-fuzz). Work folder: BUILD_DIR/fuzz-work/<harness>/ with
# the grown corpus, the log and any crash, leak or timeout input. Exits 1 when a harness found a
# fault.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
parallel=1
keep_going=""
while getopts "t:j:k" option; do
  case "$option" in
    t) seconds="$OPTARG" ;;
    j) parallel="$OPTARG" ;;
    k) keep_going="-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1" ;;
    *) echo "usage: $0 [-t SECONDS] [-j PARALLEL] [-k] [BUILD_DIR]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build="${1:-build-fuzz}"

# Largest input per harness: enough for every structure the reader knows, small enough to stay
# fast.
max_len() {
  case "$1" in
    menu_catalogue_fuzz) echo 4096 ;;
    article_fuzz | text_file_fuzz) echo 8192 ;;
    ilbm_fuzz) echo 12288 ;;
    check_fuzz | fat_image_fuzz) echo 32768 ;;
    archive_fuzz) echo 65536 ;;
    *) echo 16384 ;;
  esac
}

# Largest single allocation per harness. libarchive sizes a read-ahead buffer by what a header
# claims (a cpio name or link of 2.5 GB in a 58 KB file) and gives up at the file's end, so the
# request is never filled: its harness allows such a request, while the resident limit below
# still catches memory that is used.
malloc_limit() {
  case "$1" in
    archive_fuzz) echo 8192 ;;
    *) echo 2048 ;;
  esac
}

# Executions of a run: the final statistics, or in fork mode the last progress line.
executions() {
  grep -o 'stat::number_of_executed_units: *[0-9]*' "$1" | grep -o '[0-9]*$' ||
    grep -o '^#[0-9]*' "$1" | tail -1 | tr -d '#'
}

run_one() {
  local harness="$1" work="$build/fuzz-work/$1" dict=()
  mkdir -p "$work/corpus"
  [ -f "fuzz/dict/$harness.dict" ] && dict=(-dict="fuzz/dict/$harness.dict")
  # stdout is closed (-close_fd_mask=1): the console transcript of every program stop would
  # otherwise flood the log.
  if "$build/fuzz/$harness" "$work/corpus" "fuzz/corpus/$harness" \
      -max_total_time="$seconds" -max_len="$(max_len "$harness")" -timeout=30 -rss_limit_mb=2048 \
      -malloc_limit_mb="$(malloc_limit "$harness")" \
      -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$work/" "${dict[@]}" $keep_going >"$work/log" 2>&1 &&
    ! ls "$work"/{crash,leak,timeout,oom}-* >/dev/null 2>&1; then
    echo "$harness: $(executions "$work/log") runs, no finding"
  else
    echo "$harness: FAULT, see $work/log and $(ls "$work"/{crash,leak,timeout,oom}-* 2>/dev/null | tr '\n' ' ')"
    return 1
  fi
}
export -f run_one max_len malloc_limit executions
export build seconds keep_going

harnesses=()
for source in fuzz/*_fuzz.cpp; do harnesses+=("$(basename "$source" .cpp)"); done

status=0
printf '%s\n' "${harnesses[@]}" |
  xargs -P "$parallel" -I{} bash -c 'run_one {}' || status=1
exit $status
