#!/usr/bin/env bash
# Instructions of one iteration of a benchmark, counted by callgrind: the benchmark runs once
# with 1 iteration and once with 1 + N, and the difference of the two totals divided by N is
# printed (start-up, set-up and the benchmark library's own work cancel out). Repeatable for the
# same binary and input, whatever else the machine is doing.
#
#   bench/count_instructions.sh BENCH_PROGRAM BENCHMARK_NAME [N]
#
# BENCHMARK_NAME is matched exactly (BM_RenderSong); N defaults to 2.
#
# glibc's memset and memcpy are told to use their vector loops rather than "rep stosb/movsb" at
# every size: callgrind counts each step of a rep instruction as one instruction, which would
# make clearing 256 KB of video memory look like 262,144 instructions.
set -euo pipefail

export GLIBC_TUNABLES=glibc.cpu.x86_rep_stosb_threshold=0x7fffffffffffffff:glibc.cpu.x86_rep_movsb_threshold=0x7fffffffffffffff

program=$1
name=$2
extra=${3:-2}

total_instructions() {
  local out
  out=$(mktemp)
  DISKMAG_BENCH_ITERATIONS=$1 valgrind --tool=callgrind --callgrind-out-file="$out" \
    "$program" --benchmark_filter="^${name}(/|\$)" >/dev/null 2>&1
  awk '/^(summary|totals):/ {print $2; exit}' "$out"
  rm -f "$out"
}

one=$(total_instructions 1)
more=$(total_instructions $((1 + extra)))
echo $(((more - one) / extra))
