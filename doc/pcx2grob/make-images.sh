#!/bin/sh
# make-images.sh — redraws the README's pcx2grob pictures from the sample picture of a build:
# the picture itself, the calculator-screen previews of the index and dithered brightness rules
# and of the frame in four and eight greys, and the photo example in the three dithers.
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
"$build/pcx2grob" --scale 3 --no-output --preview "$work/frame-eight.png" --greys 8 \
  --tone brightness --frame 445,280 "$sample"
for name in index dither frame frame-eight; do
  pngtopnm "$work/$name.png" | pnmtopng -compression 9 >"$here/preview-$name.png"
done

# The photo example: the sample photo maker's picture as PNG, fitted to the calculator's screen
# in the three dithers. The photo itself is shown at 262 pixels wide.
"$build/samples/make_photo" 640 480 1 "$work/photo.ppm"
pnmtopng "$work/photo.ppm" >"$work/photo.png"
pamscale -width 262 "$work/photo.ppm" | pnmtopng -compression 9 >"$here/photo.png"
for dither in bayer floyd-steinberg atkinson; do
  "$build/pcx2grob" --fit 131x64 --tone brightness --dither="$dither" --scale 2 --no-output \
    --preview "$work/photo-$dither.png" "$work/photo.png"
  pngtopnm "$work/photo-$dither.png" | pnmtopng -compression 9 >"$here/photo-$dither.png"
done
