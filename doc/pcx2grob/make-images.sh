#!/bin/sh
# make-images.sh — redraws the README's pcx2grob pictures from the sample picture of a build:
# the picture itself and the calculator-screen previews of the index and dithered brightness rules.
# Usage: doc/pcx2grob/make-images.sh [BUILD-FOLDER]   (default: build)
set -eu
build=${1:-build}
here=$(dirname "$0")
sample="$build/samples/sample.pcx"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pcxtoppm "$sample" | pnmtopng -compression 9 >"$here/sample.png"
"$build/pcx2grob" --scale 1 --no-output --preview "$work/index.png" "$sample"
"$build/pcx2grob" --scale 1 --no-output --preview "$work/dither.png" --tone brightness --dither \
  "$sample"
"$build/pcx2grob" --scale 3 --no-output --preview "$work/frame.png" --grey --tone brightness \
  --dither --frame 445,280 "$sample"
for name in index dither frame; do
  pngtopnm "$work/$name.png" | pnmtopng -compression 9 >"$here/preview-$name.png"
done
