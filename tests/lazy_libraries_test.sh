#!/usr/bin/env bash
# lazy_libraries_test.sh — pcx2grob opens each format's library only when a picture of that
# format comes: the dynamic loader's own list of what it loaded, for a picture of each format.
# Usage: lazy_libraries_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=${1:?usage: lazy_libraries_test.sh BUILD_DIR SOURCE_DIR}
fixtures=${2:?usage: lazy_libraries_test.sh BUILD_DIR SOURCE_DIR}/tests/fixtures/formats
lazy=(libjpeg libexif libheif libgif libwebp libwebpdemux libtiff libnetpbm)
failures=0

# The lazy libraries the converter loaded for picture $1 (a space-separated list).
loaded() {
    LD_DEBUG=files "$build/pcx2grob" -o - "$1" 2>&1 >/dev/null |
        sed -n 's/.*file=\(lib[a-z0-9]*\)\.so.*dynamically loaded by.*/\1/p' | sort -u |
        grep -xF -f <(printf '%s\n' "${lazy[@]}") | tr '\n' ' ' | sed 's/ $//'
}

check() {
    local picture=$1 expected=$2 got
    got=$(loaded "$picture")
    if [ "$got" != "$expected" ]; then
        echo "lazy libraries: $(basename "$picture") loaded '$got', expected '$expected'"
        failures=$((failures + 1))
    fi
}

check "$build/samples/sample.pcx" ""
check "$build/samples/photo.png" ""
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
[ "$failures" -eq 0 ] && echo "lazy libraries: each opened only for its own pictures"
exit $((failures > 0))
