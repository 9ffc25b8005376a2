#!/usr/bin/env bash
# Times pcx2grob converting the whole 640x480 sample picture in four greys against netpbm's
# pcxtoppm merely decoding the same file, and prints both figures and their ratio (wall time of
# whole runs, start-up included).
#
# usage: bench/convert_bench.sh BUILD_DIR [REPEATS]
set -euo pipefail

build=${1:?usage: convert_bench.sh BUILD_DIR [REPEATS]}
repeats=${2:-20}
converter="$build/pcx2grob"
picture="$build/samples/sample.pcx"
for needed in "$converter" "$picture"; do
    [[ -e $needed ]] || { echo "convert_bench: $needed is missing (build first)" >&2; exit 1; }
done
command -v pcxtoppm >/dev/null || { echo "convert_bench: pcxtoppm (netpbm) is missing" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Microseconds per run of the command given, over $repeats runs after one warm-up run.
time_runs() {
    "$@" >/dev/null 2>&1
    local start end
    start=$(date +%s%N)
    for ((n = 0; n < repeats; n++)); do "$@" >/dev/null 2>&1; done
    end=$(date +%s%N)
    echo $(((end - start) / repeats / 1000))
}

# Both write what they make to standard output, thrown away, so that both pay the same for it;
# the third figure is pcx2grob writing a real file, as a user would.
ours=$(time_runs "$converter" --grey --output - "$picture")
theirs=$(time_runs pcxtoppm "$picture")
ours_file=$(time_runs "$converter" --grey --output "$scratch/sample.HP" "$picture")

awk -v ours="$ours" -v theirs="$theirs" -v file="$ours_file" -v repeats="$repeats" 'BEGIN {
    printf "pcx2grob --grey, whole 640x480 sample:  %8.2f ms per run\n", ours / 1000
    printf "pcxtoppm decoding the same file:         %8.2f ms per run\n", theirs / 1000
    printf "ratio (pcx2grob / pcxtoppm):             %8.2f  (%d runs each, one warm-up)\n",
        ours / theirs, repeats
    printf "pcx2grob --grey writing sample.HP:       %8.2f ms per run\n", file / 1000
}'
