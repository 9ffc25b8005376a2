#!/usr/bin/env bash
# lazy_libraries_test.sh — pcx2grob starts with no shared library but libc, and opens each
# format's library (libpng for PNG pictures and previews) only when it is needed: the dynamic
# loader's own list of what it loaded, for a picture of each format. It carries none of the C++
# library's locales and streams.
# Usage: lazy_libraries_test.sh BUILD_DIR SOURCE_DIR [SANITIZED]
# (SANITIZED 1: the sanitizers' runtimes, and the C++ libraries they bring, load at start too)
set -uo pipefail
build=$(realpath "${1:?usage: lazy_libraries_test.sh BUILD_DIR SOURCE_DIR [SANITIZED]}")
fixtures=${2:?usage: lazy_libraries_test.sh BUILD_DIR SOURCE_DIR [SANITIZED]}/tests/fixtures/formats
sanitized=${3:-0}
# Every library a format's reader opens, from the formats' facts: "libjpeg", "libpng16", ...
mapfile -t lazy < <("$build/packaging/list_picture_formats" | cut -f3 | tr ' ' '\n' |
    sed -n 's/^\(lib[^.]*\)\.so.*/\1/p' | sort -u)
if [ "${#lazy[@]}" -eq 0 ]; then
    echo "lazy libraries: list_picture_formats names no library"
    exit 1
fi
work=$(mktemp -d /tmp/lazy-libraries.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0

# Every library a run with these arguments loaded, needed at start or by a library loaded later,
# or opened with dlopen: "libc libpng16 libz" (sorted, space-separated).
libraries() {
    (cd "$work" && LD_DEBUG=files "$build/pcx2grob" "$@" 2>&1 >/dev/null) |
        sed -n 's/.*file=\(lib[a-z0-9_+-]*\)\.so[.0-9]* \[0\]; *\(needed\|dynamically loaded\) by.*/\1/p' |
        sort -u | tr '\n' ' ' | sed 's/ $//'
}

# The lazy libraries the converter opened itself for picture $1.
opened() {
    LD_DEBUG=files "$build/pcx2grob" -o - "$1" 2>&1 >/dev/null |
        sed -n 's/.*file=\(lib[a-z0-9]*\)\.so.*dynamically loaded by.*/\1/p' | sort -u |
        grep -xF -f <(printf '%s\n' "${lazy[@]}") | tr '\n' ' ' | sed 's/ $//'
}

check() {
    local picture=$1 expected=$2 got
    got=$(opened "$picture")
    if [ "$got" != "$expected" ]; then
        echo "lazy libraries: $(basename "$picture") opened '$got', expected '$expected'"
        failures=$((failures + 1))
    fi
}

# What the program loads at start: libc alone (the dynamic loader is the program's interpreter).
# A library linked at start fails here.
start=$(libraries --version)
if [ "$sanitized" != 1 ] && [ "$start" != libc ]; then
    echo "lazy libraries: pcx2grob --version loaded '$start' at start, expected 'libc' alone"
    failures=$((failures + 1))
fi

# What the program carries of the C++ library it links in: none of its locales and streams, which
# std::filesystem, <sstream> or <iostream> bring (a megabyte, and locale set-up at start).
if [ "$sanitized" != 1 ]; then
    carried=$(nm --defined-only "$build/pcx2grob" | grep -c -E ' _ZNSt6locale|_ZNSt8ios_base')
    if [ "$carried" != 0 ]; then
        echo "lazy libraries: pcx2grob carries $carried symbols of std::locale or std::ios_base"
        failures=$((failures + 1))
    fi
fi

# checkAll LABEL "LIBRARY..." ARGUMENT...: the run loads what it loads at start and those.
checkAll() {
    local label=$1 expected got words
    read -r -a words <<<"$start $2"
    expected=$(printf '%s\n' "${words[@]}" | sort -u | tr '\n' ' ' | sed 's/ $//')
    shift 2
    got=$(libraries "$@")
    if [ "$got" != "$expected" ]; then
        echo "lazy libraries: $label loaded '$got', expected '$expected'"
        failures=$((failures + 1))
    fi
}

pngLibraries="libpng16 libz libm"  # libpng needs libz and libm
checkAll "a PCX picture" "" -o - "$build/samples/sample.pcx"
checkAll "a fitted PCX picture" "" --fit 131x64 --dither=floyd-steinberg -o - \
    "$build/samples/sample.pcx"
checkAll "a PNG picture" "$pngLibraries" -o - "$build/samples/photo.png"
checkAll "a preview of a PCX picture" "$pngLibraries" --preview preview.png -o - \
    "$build/samples/sample.pcx"

check "$build/samples/sample.pcx" ""
check "$build/samples/photo.png" "libpng16"
check "$fixtures/cjpeg-baseline-33x17.jpg" "libjpeg"
check "$fixtures/exiftool-orientation6-17x33.jpg" "libexif libjpeg"
check "$fixtures/heif-enc-33x17.heic" "libheif"
check "$fixtures/imagemagick-37x23.avif" "libheif"
check "$fixtures/imagemagick-33x17.gif" "libgif"
check "$fixtures/cwebp-lossy-33x17.webp" "libwebp"
check "$fixtures/gif2webp-animated-33x17.webp" "libwebp libwebpdemux"
check "$fixtures/imagemagick-lzw-33x17.tif" "libtiff"
check "$fixtures/imagemagick-24-33x17.bmp" ""
check "$fixtures/netpbm-raw-37x23.pbm" "libnetpbm"
[ -s "$work/preview.png" ] || {
    echo "lazy libraries: the preview run wrote no preview"
    failures=$((failures + 1))
}
[ "$failures" -eq 0 ] &&
    echo "lazy libraries: libc alone at start, each library opened only for its own pictures"
exit $((failures > 0))
