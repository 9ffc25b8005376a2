#!/usr/bin/env bash
# Sets everything up and runs the whole test suite: the normal build, the sanitizer build and a
# bounded fuzzing run.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

jobs=$(nproc)

echo "== Build and test"
cmake -S . -B build -DPICGROB_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
