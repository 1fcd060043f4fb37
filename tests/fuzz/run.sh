#!/usr/bin/env bash
# Builds the libFuzzer programs of tests/fuzz with clang and runs each entry for a while, starting
# from the files seeds.list names. What an entry finds lands in build-fuzz/fuzz-work/ENTRY/findings;
# a finding, once mended, is kept under tests/data/fuzz/ENTRY/ so that ./test.sh replays it.
#
#   tests/fuzz/run.sh [-t SECONDS] [-j PARALLEL] [ENTRY ...]     (default: 60 s each, 2 at a time)
set -euo pipefail
shopt -s nullglob globstar

root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=60
parallel=2
while getopts "t:j:h" opt; do
  case $opt in
  t) seconds=$OPTARG ;;
  j) parallel=$OPTARG ;;
  *) sed -n '2,7p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

CORPUS=${KV_CORPUS_DIR:-$root/../shared/corpus}
# A work tree one folder deeper (worktrees/<name>) finds the shared folder one level further up.
if [ ! -d "$CORPUS" ] && [ -d "$root/../../shared/corpus" ]; then
  CORPUS=$root/../../shared/corpus
fi
build=${KV_FUZZ_BUILD_DIR:-$root/build-fuzz}
list=$root/tests/fuzz/seeds.list

entries=("$@")
if [ ${#entries[@]} -eq 0 ]; then
  mapfile -t entries < <(grep -v '^\s*\(#\|$\)' "$list" | awk '{print $1}')
fi

# What the tests leave to the libraries (tests/lsan.supp) is no finding here either.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS=-O1 -DKV_SANITIZE=ON -DKV_FUZZ=ON -DKV_BUILD_VIEWER=OFF \
  -DKV_CORPUS_DIR="$CORPUS" "${launcher[@]}" >/dev/null
cmake --build "$build" -j "${KV_FUZZ_BUILD_JOBS:-3}" --target "${entries[@]}"

run_entry() {
  local name=$1 work=$build/fuzz-work/$1 word f words=() options=() seeds=()
  read -ra words < <(awk -v n="$name" '$1 == n' "$list")
  for word in "${words[@]:1}"; do
    case $word in
    -*) options+=("$word") ;;
    *)
      word=${word//\$CORPUS/$CORPUS}
      [[ $word == /* ]] || word=$root/$word
      for f in $word; do [ -f "$f" ] && seeds+=("$f"); done
      ;;
    esac
  done
  mkdir -p "$work/corpus" "$work/findings"
  for f in "${seeds[@]}"; do
    cp "$f" "$work/corpus/$(sha1sum <"$f" | cut -c1-40)"
  done
  # A unit slower than a second is a finding too (slow-unit-*); past ten it stops the run.
  "$build/$name" -max_total_time="$seconds" -timeout=10 -report_slow_units=1 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/findings/" "${options[@]}" "$work/corpus" \
    >"$work/log" 2>&1 || true
  local execs findings
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$' || echo 0)
  findings=$(find "$work/findings" -type f | wc -l)
  printf '%-18s %12s executions  %3s findings  (%s)\n' "$name" "${execs:-0}" "$findings" "$work"
}

running=0
for name in "${entries[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
  run_entry "$name" &
  running=$((running + 1))
done
wait
