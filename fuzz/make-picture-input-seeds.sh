#!/bin/sh
# make-picture-input-seeds.sh — remakes the seed corpus of fuzz_picture_input from a build: small
# PNGs of each kind written by netpbm from the sample photo maker, and GROB files of the sample
# picture in both forms written by pcx2grob.
# Usage: fuzz/make-picture-input-seeds.sh [BUILD-FOLDER]   (default: build)
set -eu
build=${1:-build}
seeds=$(dirname "$0")/corpus/fuzz_picture_input
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$seeds"
"$build/samples/make_photo" 7 5 3 "$work/t.ppm"
ppmtopgm "$work/t.ppm" >"$work/t.pgm"
pnmtopng "$work/t.ppm" >"$seeds/netpbm-rgb-7x5.png"
pnmtopng "$work/t.pgm" >"$seeds/netpbm-grey-7x5.png"
pnmtopng -alpha="$work/t.pgm" "$work/t.ppm" >"$seeds/netpbm-rgba-7x5.png"
pnmtopng -interlace "$work/t.ppm" >"$seeds/netpbm-interlaced-7x5.png"
ppmquant 4 "$work/t.ppm" 2>/dev/null | pnmtopng >"$seeds/netpbm-palette-7x5.png"
"$build/pcx2grob" --binary --grey --area 0,0,7,5 -o "$seeds/binary-grey-7x5.HP" \
  "$build/samples/sample.pcx"
"$build/pcx2grob" --area 3,3,7,5 -o "$seeds/ascii-7x5.HP" "$build/samples/sample.pcx"
