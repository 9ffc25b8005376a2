#!/usr/bin/env bash
# Sets everything up and starts picgrob on the bundled sample pictures.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)"
cd build/samples
./../pcx2grob --frame 250,200 sample.pcx
echo "Wrote $(pwd)/sample.HP"
