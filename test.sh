#!/usr/bin/env bash
# Sets everything up and runs the whole test suite: a Release build, the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded fuzzing run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

jobs=$(nproc)

echo "== Formatting and shell scripts"
scripts/check-format.sh
scripts/check-shell.sh

# The builds go into folders of this script's own, configured with its own settings and warnings
# as errors; a build/ folder of the user's is left as it is. The normal build is Release, so the
# optimiser's warnings at -O3 count too.
echo "== Build and test (Release)"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DPICGROB_WERROR=ON >/dev/null
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs" | tee build-test/ctest.log

echo "== Sanitizer build and test (ASan, UBSan)"
cmake -S . -B build-sanitize -DPICGROB_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DPICGROB_WERROR=ON \
  >/dev/null
cmake --build build-sanitize -j"$jobs"
# intercept_tls_get_addr=0: the sanitizer runtime of GCC 12 (and of clang 14) takes a dynamic
# TLS block that malloc placed 16 bytes past a 4 KiB boundary for a glibc 2.19 block with its
# size and start in the 16 bytes before it; under ASan those are the chunk's header, and the leak
# check's tracer then scans from a wild address and crashes. A dlopened library with TLS of its
# own (libjpeg-turbo's) meets it by chance whenever the heap's layout puts its block there. Off,
# the leak check still follows pointers held in such blocks: the dynamic linker's allocations
# count as reachable.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs" | tee build-sanitize/ctest.log

echo "== Fuzzing (${PICGROB_FUZZ_SECONDS:-60} s per target)"
scripts/fuzz.sh "${PICGROB_FUZZ_SECONDS:-60}"
# One closing line for both ctest runs (a failure has already stopped the script).
total=$(cat build-test/ctest.log build-sanitize/ctest.log |
  sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2/p' |
  awk '{s += $1} END {print s + 0}')
echo "tests: ${total} passed, 0 failed"
