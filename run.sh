#!/usr/bin/env bash
# run.sh [fr|en] — sets everything up, builds, and starts picgrob (English unless told "fr") in the
# build's samples folder, where the sample picture sample.pcx lies ready to convert.
set -euo pipefail
cd "$(dirname "$0")"
language=${1:-en}
case "$language" in
    en | fr) ;;
    *) echo "usage: $0 [fr|en]" >&2; exit 2 ;;
esac
scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target "picgrob-$language" pcx2grob samples
cd build/samples
echo "Starting picgrob-$language in $(pwd): type sample at the first question, or press Enter to browse."
exec ../picgrob-"$language"
