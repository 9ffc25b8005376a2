#!/usr/bin/env bash
# formats_bench.sh BUILD_DIR [REPEATS] — pcx2grob beside the fastest thumbnailer (libvips'
# vipsthumbnail), ImageMagick and netpbm's pipeline, in one run, interleaved, on one 4032x3024
# photo in every format that many phones and cameras write (baseline and progressive JPEG, PNG,
# WebP, TIFF, HEIC), fitted to 131x64 with Floyd-Steinberg: each command's median time and peak
# memory, and pcx2grob's time over each peer's. Then an area of the JPEG without a fit beside
# djpeg -crop (with a small JPEG and the start alone beside djpeg's), and 300 1600x1200 JPEGs in
# one run with every core beside one (--jobs). Prints Markdown tables; asserts nothing. Needs scripts/install-deps.sh --bench. BENCH_PART=area prints
# the area's table alone; AREA_ROUNDS (default 21) is its rounds.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/../tests/window/xvfb-lib.sh
. "$here/../tests/window/xvfb-lib.sh"
UseBuild "${1:?usage: bench/formats_bench.sh BUILD_DIR [REPEATS]}" converter makePhoto
repeats=${2:-11}
for tool in vipsthumbnail convert cjpeg djpeg pnmtopng pngtopnm tifftopnm pamscale ppmtopgm \
    pamditherbw; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh --bench)"
done
[ -x /usr/bin/time ] || fail "/usr/bin/time is missing (Debian package time)"
cd "$work" || fail "no work folder"

"$makePhoto" 4032 3024 7 photo.ppm || fail "make_photo failed"
cjpeg -quality 90 photo.ppm >baseline.jpg
if [ "${BENCH_PART:-}" != area ]; then
    cjpeg -quality 90 -progressive photo.ppm >progressive.jpg
    pnmtopng photo.ppm >photo.png 2>/dev/null
    convert photo.ppm -quality 90 photo.webp
    convert photo.ppm -compress lzw photo.tiff
    convert photo.ppm -quality 90 photo.heic 2>/dev/null || rm -f photo.heic
fi

# Milliseconds of one run of the command (output to /dev/null): the median of $repeats runs.
median() {
    local times=() start end
    for ((n = 0; n < repeats; n++)); do
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s%N)
        times+=($(((end - start) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n |
        awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] / 1000 }'
}

# Peak memory of one run of a program (not a function) in MiB.
peak() {
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1
    tail -n1 "$work/rss" | awk '{ printf "%.1f", $1 / 1024 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

ours() { "$converter" --fit 131x64 --dither=floyd-steinberg -o - "$1"; }
vips() { vipsthumbnail "$1" --size 131x64 -o "$work/vips.png"; }
magick() {
    convert "$1" -resize 131x64 -colorspace gray -dither FloydSteinberg -monochrome \
        "$work/magick.pbm"
}
netpbmFit() {
    case "$1" in
        *.jpg) djpeg -scale 1/8 "$1" ;;
        *.png) pngtopnm "$1" ;;
        *.tiff) tifftopnm "$1" 2>/dev/null ;;
    esac | pamscale -xyfit 131 64 | ppmtopgm | pamditherbw -fs
}

# Runs the commands given (each one string of words, none with spaces; output to /dev/null) one
# after the other, each once a round (A B C A B C ...), for $1 rounds; prints for each its median
# milliseconds and median peak memory in MiB, "MS MIB" a line.
sideBySide() {
    local rounds=$1 times=() peaks=() words start end c
    shift
    for ((n = 0; n < rounds; n++)); do
        for ((c = 1; c <= $#; c++)); do
            read -r -a words <<<"${!c}"
            start=$(date +%s%N)
            "${words[@]}" >/dev/null 2>&1
            end=$(date +%s%N)
            times[c]+=" $(((end - start) / 1000))"
            peaks[c]+=" $(peak "${words[@]}")"
        done
    done
    for ((c = 1; c <= $#; c++)); do
        echo "$(tr ' ' '\n' <<<"${times[c]}" | sed '/^$/d' | sort -n |
            awk '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] / 1000 }')" \
            "$(tr ' ' '\n' <<<"${peaks[c]}" | sed '/^$/d' | sort -n |
                awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
    done
}

# An area of the screen's size without a fit, beside libjpeg-turbo's own crop; the same area
# with a plain threshold instead of the search halftone; a small JPEG whole; the start alone.
areaRows() {
    local area="--area 1950,1480,131,64 -o - baseline.jpg" small=$here/../tests/fixtures/formats
    local crop="djpeg -crop 131x64+1950+1480 baseline.jpg" figures row label ours theirs mine peer
    small=$small/cjpeg-baseline-33x17.jpg
    mapfile -t figures < <(sideBySide "${AREA_ROUNDS:-21}" "$converter $area" "$crop" \
        "$converter --tone brightness --threshold 128 $area" "$converter -o - $small" \
        "djpeg $small" "$converter --version" "djpeg -version")
    echo
    echo "| median of ${AREA_ROUNDS:-21} rounds, interleaved | pcx2grob | djpeg | ratio |"
    echo "|---|---|---|---|"
    for row in "0 1 --area 1950,1480,131,64 of the baseline JPEG, beside -crop 131x64+1950+1480" \
        "2 1 the same with --tone brightness --threshold 128" \
        "3 4 a 33×17 JPEG, whole" "5 6 the start alone: --version, beside -version"; do
        read -r ours theirs label <<<"$row"
        read -r -a mine <<<"${figures[ours]}"
        read -r -a peer <<<"${figures[theirs]}"
        echo "| $label | ${mine[0]} ms, ${mine[1]} MiB | ${peer[0]} ms, ${peer[1]} MiB |" \
            "$(ratio "${mine[0]}" "${peer[0]}") × |"
    done
}
if [ "${BENCH_PART:-}" = area ]; then
    areaRows
    exit 0
fi

echo "| 4032×3024 photo, fitted to 131×64 | pcx2grob | vipsthumbnail | ImageMagick | netpbm | pcx2grob / vips | pcx2grob / ImageMagick | pcx2grob / netpbm |"
echo "|---|---|---|---|---|---|---|---|"
for picture in baseline.jpg progressive.jpg photo.png photo.webp photo.tiff photo.heic; do
    [ -e "$picture" ] || continue
    a=$(median ours "$picture") v=$(median vips "$picture") m=$(median magick "$picture")
    netpbm="—" np="—"
    case "$picture" in
        *.jpg | *.png | *.tiff)
            n=$(median netpbmFit "$picture")
            netpbm="$n ms"
            np="$(ratio "$a" "$n") ×"
            ;;
    esac
    ma=$(peak "$converter" --fit 131x64 --dither=floyd-steinberg -o - "$picture")
    mv=$(peak vipsthumbnail "$picture" --size 131x64 -o "$work/vips.png")
    mm=$(peak convert "$picture" -resize 131x64 -colorspace gray -dither FloydSteinberg \
        -monochrome "$work/magick.pbm")
    echo "| $picture | $a ms, $ma MiB | $v ms, $mv MiB | $m ms, $mm MiB | $netpbm |" \
        "$(ratio "$a" "$v") × | $(ratio "$a" "$m") × | $np |"
done

areaRows

# 300 photos in one run: one worker, and every core.
mkdir -p batch out1 outN
"$makePhoto" 1600 1200 11 batch.ppm || fail "make_photo failed"
cjpeg -quality 90 batch.ppm >batch/p0.jpg
for n in $(seq 1 299); do cp batch/p0.jpg "batch/p$n.jpg"; done
echo
if "$converter" --help 2>/dev/null | grep -q -- '--jobs'; then
    one=$(repeats=3 median "$converter" --fit 131x64 -j 1 --output-dir out1 batch/*.jpg)
    all=$(repeats=3 median "$converter" --fit 131x64 --output-dir outN batch/*.jpg)
    same="byte-identical"
    diff -rq out1 outN >/dev/null || same="DIFFERENT"
    echo "| 300 1600×1200 JPEGs, --fit 131x64 --output-dir | -j 1 | -j $(nproc) (default) | speed-up | objects |"
    echo "|---|---|---|---|---|"
    echo "| one run | $one ms | $all ms | $(ratio "$one" "$all") × | $same |"
else
    one=$(repeats=3 median "$converter" --fit 131x64 --output-dir out1 batch/*.jpg)
    echo "| 300 1600×1200 JPEGs, --fit 131x64 --output-dir, one run | $one ms (one worker: no --jobs) |"
    echo "|---|---|"
fi
