#!/usr/bin/env bash
# Sets everything up and runs the whole test suite: the normal build, the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded fuzzing run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

jobs=$(nproc)

echo "== Formatting and shell scripts"
scripts/check-format.sh
scripts/check-shell.sh

echo "== Build and test"
cmake -S . -B build -DPICGROB_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
mkdir -p build
ctest --test-dir build --output-on-failure -j"$jobs" | tee build/ctest.log

echo "== Sanitizer build and test (ASan, UBSan)"
cmake -S . -B build-sanitize -DPICGROB_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs" | tee build-sanitize/ctest.log

echo "== Fuzzing (${PICGROB_FUZZ_SECONDS:-60} s per target)"
scripts/fuzz.sh "${PICGROB_FUZZ_SECONDS:-60}"
# One closing line for both ctest runs (a failure has already stopped the script).
total=$(cat build/ctest.log build-sanitize/ctest.log |
  sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2/p' |
  awk '{s += $1} END {print s + 0}')
echo "tests: ${total} passed, 0 failed"
