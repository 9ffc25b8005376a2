#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60) on a copy of its
# seed corpus, all at once. Fails when any target finds a crash, a leak or a broken check.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz

CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DPICGROB_FUZZ=ON -DPICGROB_TESTS=OFF \
  -DPICGROB_WINDOW=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_pcx_loader fuzz_pcx_reader fuzz_grob_writer fuzz_dos_names

status=0
pids=()
for target in fuzz_pcx_loader fuzz_pcx_reader fuzz_grob_writer fuzz_dos_names; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus" "$build/findings/$target"
  cp -n fuzz/corpus/$target/* "$corpus/" 2>/dev/null || true
  ( cd "$build/findings/$target" &&
    "../../fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "../../corpus/$target" > "../../fuzz-$target.log" 2>&1 ) &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then status=1; fi
done
for target in fuzz_pcx_loader fuzz_pcx_reader fuzz_grob_writer fuzz_dos_names; do
  log="$build/fuzz-$target.log"
  if grep -qE 'ERROR: |==ERROR|deadly signal|Test unit written' "$log"; then
    echo "FUZZ FINDING in $target:"; tail -n 40 "$log"; status=1
  else
    echo "$target: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs, no finding"
  fi
done
exit $status
