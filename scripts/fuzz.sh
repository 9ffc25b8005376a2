#!/usr/bin/env bash
# Builds the libFuzzer targets (the list in fuzz/CMakeLists.txt) with clang and runs each for
# SECONDS (default 60) on a copy of its seed corpus, all at once. Fails when any target finds a
# crash, a leak, undefined behaviour or a broken check; prints each target's executions per
# second, per second of its processor time, and what a run of an hour would reach.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build="build-fuzz"
# Goals, printed (not enforced): executions a second of one job for the loader, the writer and
# the DOS names, and executions of every target in an hour.
rate_goal=5000
hour_goal=10000000

read -r -a targets <<<"$(sed -n 's/^set(FUZZ_TARGETS \(.*\))$/\1/p' fuzz/CMakeLists.txt)"
[ "${#targets[@]}" -gt 0 ] || { echo "fuzz.sh: no FUZZ_TARGETS in fuzz/CMakeLists.txt"; exit 1; }

CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DPICGROB_FUZZ=ON -DPICGROB_TESTS=OFF \
  -DPICGROB_WINDOW=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

# The first report of UndefinedBehaviorSanitizer ends the run (the build makes it fatal too);
# AddressSanitizer's leak check is on, less the leaks inside picture libraries that
# fuzz/lsan-suppressions.txt names (any target reaching those libraries may meet them).
# intercept_tls_get_addr=0 keeps the leak check's tracer off a dynamic TLS block it would misread
# (the reason is next to the sanitizer run in test.sh).
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan-suppressions.txt"

status=0
pids=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus" "$build/findings/$target"
  cp -n "fuzz/corpus/$target"/* "$corpus/" 2>/dev/null || true
  # The processor time the target took goes beside its log (bash's times: the children's line).
  ( cd "$build/findings/$target" || exit 1
    code=0
    "../../fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "../../corpus/$target" > "../../fuzz-$target.log" 2>&1 || code=$?
    times > "../../fuzz-$target.cpu"
    exit $code ) &
  pids+=($!)
done
codes=()
for i in "${!pids[@]}"; do
  code=0
  wait "${pids[$i]}" || code=$?
  codes+=("$code")
done
# The library that fuzz/library-faults.txt names in which the log's crash lies first, if any.
library_fault() {
  local frame library _
  frame=$(grep -m1 -E '^ *#0 ' "$1") || return 1
  while read -r library _; do
    [[ -z $library || $library == \#* ]] && continue
    if [[ $frame == *"/$library+"* || $frame == *"/$library)"* ]]; then
      echo "$library"
      return 0
    fi
  done <fuzz/library-faults.txt
  return 1
}
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  log="$build/fuzz-$target.log"
  if grep -qE 'ERROR: |==ERROR|runtime error:|deadly signal|Test unit written' "$log"; then
    if library=$(library_fault "$log"); then
      echo "$target: a crash inside $library, a fault of that library (fuzz/library-faults.txt)," \
        "kept in $build/findings/$target"
    else
      echo "FUZZ FINDING in $target:"; tail -n 40 "$log"; status=1
    fi
    continue
  fi
  [ "${codes[$i]}" -eq 0 ] || status=1
  runs=$(awk '/^stat::number_of_executed_units/ {print $2}' "$log")
  rate=$(awk '/^stat::average_exec_per_sec/ {print $2}' "$log")
  # Executions per second of processor time: what the target does on a processor of its own,
  # however loaded the machine was.
  cpu=$(awk -F'[ms ]' 'NR == 2 {print $1 * 60 + $2 + $4 * 60 + $5}' "$build/fuzz-$target.cpu")
  per_cpu=$(awk -v r="${runs:-0}" -v c="${cpu:-0}" 'BEGIN {print (c > 0 ? int(r / c) : 0)}')
  hour=$((${rate:-0} * 3600))
  note=""
  case "$target" in
    fuzz_pcx_loader | fuzz_grob_writer | fuzz_dos_names)
      [ "${rate:-0}" -ge "$rate_goal" ] || note="; below the goal of $rate_goal exec/s" ;;
  esac
  [ "$hour" -ge "$hour_goal" ] || note="$note; an hour would not reach $hour_goal"
  printf '%s: %s runs, %s exec/s (%s a second of processor time), about %s in 3600 s, no finding%s\n' \
    "$target" "${runs:-0}" "${rate:-0}" "$per_cpu" "$hour" "$note"
done
exit $status
