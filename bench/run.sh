#!/usr/bin/env bash
# run.sh BUILD_DIR — every figure of picgrob's speed and size in one Markdown table: pcx2grob's
# start against an empty C program's, pcx2grob against netpbm's decoder, time against picture
# height and pcx2grob's peak memory, many photos in one run against a pcxtoppm run each, a large
# photo fitted to the screen (PCX, PNG, and JPEG against netpbm's pipeline and ImageMagick), an
# object sent through a line paced as 9600 bps (bench/send_bench.sh), then a second
# table of the window program on Xvfb screens of four sizes in the window size it chooses on each:
# start-up, CPU while it waits and while the crosshair follows the mouse, frames presented a
# second and peak memory; last the window probe's figures.
#
# usage: bench/run.sh BUILD_DIR [REPEATS]    (prints figures; asserts nothing)
#        BENCH_PART=converter bench/run.sh ...   the converter's table alone
set -u

repeats=${2:-50}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/../tests/window/xvfb-lib.sh
. "$here/../tests/window/xvfb-lib.sh"
UseBuild "${1:?usage: bench/run.sh BUILD_DIR [REPEATS]}" converter program sample makePhoto
runRounds=$build/bench/run_rounds
[ -x "$runRounds" ] || fail "no $runRounds (build the targets first: cmake --build $build)"
for tool in pcxtoppm ppmtopcx pnmremap pnmtopng Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh)"
done
[ -x /usr/bin/time ] || fail "/usr/bin/time is missing (Debian package time)"

row() { printf '| %s | %s | %s |\n' "$1" "$2" "$3"; }

# Milliseconds per run of the command, over $repeats runs after one warm-up run.
msPerRun() {
    "$@" >/dev/null 2>&1
    local start end
    start=$(date +%s%N)
    for ((n = 0; n < repeats; n++)); do "$@" >/dev/null 2>&1; done
    end=$(date +%s%N)
    awk -v ns=$((end - start)) -v n="$repeats" 'BEGIN { printf "%.2f", ns / n / 1e6 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# A 640-wide picture of $1 lines in the 16 standard colours, written by netpbm to $2: runs of
# 1 to 16 pixels of one colour, so the coding has both runs and single bytes to do.
makePicture() {
    python3 - "$1" "$work/picture.ppm" <<'EOF'
import random, sys
lines, path = int(sys.argv[1]), sys.argv[2]
colours = [(0,0,0),(0,0,170),(0,170,0),(0,170,170),(170,0,0),(170,0,170),(170,170,0),(170,170,170),
           (85,85,85),(85,85,255),(85,255,85),(85,255,255),(255,85,85),(255,85,255),(255,255,85),
           (255,255,255)]
rnd = random.Random(7)
row = bytearray()
with open(path, "wb") as out:
    out.write(b"P6\n640 %d\n255\n" % lines)
    for y in range(lines):
        row.clear()
        while len(row) < 640 * 3:
            row += bytes(colours[rnd.randrange(16)]) * rnd.randint(1, 16)
        out.write(row[:640 * 3])
EOF
    ppmtopcx -planes 4 -stdpalette "$work/picture.ppm" >"$2" 2>/dev/null || fail "ppmtopcx failed"
}

echo "bench: measuring on $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')" >&2

echo "| measure | figure | goal |"
echo "|---|---|---|"

# --- Start-up: pcx2grob --version against an empty C program, the floor of a process's start ----
# Side by side: rounds of ten runs of each in turn, so that a busy moment weighs on all three
# alike, each run started by run_rounds without a shell (bench/RunRounds.cpp).
command -v cc >/dev/null || fail "cc is missing (build-essential)"
printf 'int main(void) { return 0; }\n' | cc -O2 -x c -o "$work/empty" - || fail "cc failed"
# The milliseconds per run of each command (separated by ';'), $repeats rounds of ten runs each.
sideBySide() { "$runRounds" "$repeats" 10 "$@" || fail "run_rounds failed on $*"; }
mapfile -t figures < <(sideBySide "$work/empty" \; "$converter" --version \; pcxtoppm --version)
empty=${figures[0]} ours=${figures[1]} theirs=${figures[2]}
row "empty C program start (the floor)" "$empty ms" "—"
row "pcx2grob --version start" "$ours ms = $(ratio "$ours" "$empty") × the empty program" \
    "under 1.5 × the empty program"
row "pcxtoppm --version start" "$theirs ms = $(ratio "$theirs" "$empty") × the empty program" "—"

# --- One 640x480 picture in four greys against pcxtoppm, side by side -------------------------
# To standard output: both write what they make to /dev/null. Into a file: each run a new file
# (removed after the run, outside the time), as a user's first conversion writes one; replacing
# an existing file adds pcx2grob's durable write (an fsync), measured apart.
mkdir "$work/files"
makePicture 480 "$work/busy480.pcx"
for picture in "$sample" "$work/busy480.pcx"; do
    label="sample picture"
    [ "$picture" = "$sample" ] || label="busy picture"
    size=$(($(stat -c %s "$picture") / 1024))
    mapfile -t figures < <(sideBySide "$converter" --grey -o - "$picture" \; pcxtoppm "$picture" \; \
        "$converter" --grey -o "$work/files/{}.HP" "$picture" \; \
        pcxtoppm "$picture" ">$work/files/{}.ppm" \; \
        "$converter" --grey -o "$work/replaced.HP" "$picture")
    ours=${figures[0]} theirs=${figures[1]} oursFile=${figures[2]} theirsFile=${figures[3]}
    row "640×480 $label ($size KiB) in four greys to standard output: pcx2grob / pcxtoppm" \
        "$ours ms / $theirs ms = $(ratio "$ours" "$theirs") ×" "under 0.5 ×"
    row "… both into a new file" \
        "$oursFile ms / $theirsFile ms = $(ratio "$oursFile" "$theirsFile") ×" "under 0.5 ×"
    row "… pcx2grob replacing its existing output (a durable write)" "${figures[4]} ms" "—"
done

# --- Time against picture height (pcx2grob converts the whole picture, every line) --------------
for lines in 60 480 4800; do
    makePicture "$lines" "$work/busy$lines.pcx"
    ours=$(msPerRun "$converter" --grey -o - "$work/busy$lines.pcx")
    theirs=$(msPerRun pcxtoppm "$work/busy$lines.pcx")
    row "640×$lines busy picture to standard output: pcx2grob four greys / pcxtoppm" \
        "$ours ms / $theirs ms" "under pcxtoppm"
done

# --- Peak memory of a plain conversion, which streams ------------------------------------------
makePicture 16384 "$work/tall.pcx"
# Peak memory (max RSS) in MiB of the command.
peakMiB() {
    /usr/bin/time -f %M -o "$work/peak.rss" "$@" >/dev/null 2>&1
    awk '{ kib = $1 } END { printf "%.1f", kib / 1024 }' "$work/peak.rss"
}
for form in "" --grey; do
    label="monochrome"
    [ -n "$form" ] && label="four greys"
    # shellcheck disable=SC2086 # an empty form is no argument
    row "pcx2grob peak memory, 640×16384 16-colour planar run-length PCX ($(($(stat -c %s "$work/tall.pcx") / 1024)) KiB), $label" \
        "$(peakMiB "$converter" $form -o "$work/tall.HP" "$work/tall.pcx") MiB" "under 16 MiB"
done

# --- Many pictures in one run against one pcxtoppm run each ------------------------------------
# $pictures different 640x480 photo-like pictures: ImageMagick's plasma fractal with a seed each
# when ImageMagick is installed (only for this), else the sample photo maker's (seeds 1..N); as
# 24-bit PCX files and as 16-colour ones (remapped to the EGA colours with dithering, 4 planes).
pictures=${BENCH_PICTURES:-300}
mkdir "$work/rgb" "$work/ega"
python3 -c "
import sys
c = [0,0,0, 0,0,170, 0,170,0, 0,170,170, 170,0,0, 170,0,170, 170,85,0, 170,170,170,
     85,85,85, 85,85,255, 85,255,85, 85,255,255, 255,85,85, 255,85,255, 255,255,85, 255,255,255]
sys.stdout.buffer.write(b'P6\n16 1\n255\n' + bytes(c))" >"$work/ega.ppm"
photoKind="the sample photo maker's photos"
command -v convert >/dev/null && photoKind="ImageMagick's plasma:fractal, a seed each"
echo "bench: drawing $pictures pictures ($photoKind)..." >&2
export work makePhoto
# shellcheck disable=SC2016 # expanded by the shell xargs starts
seq 1 "$pictures" | xargs -P "$(nproc)" -I{} bash -c '
    if command -v convert >/dev/null; then
        convert -size 640x480 -seed {} plasma:fractal ppm:"$work/photo{}.ppm"
    else
        "$makePhoto" 640 480 {} "$work/photo{}.ppm"
    fi || exit 1
    ppmtopcx -24bit "$work/photo{}.ppm" >"$work/rgb/photo{}.pcx" 2>/dev/null || exit 1
    pnmremap -quiet -fs -mapfile="$work/ega.ppm" "$work/photo{}.ppm" 2>/dev/null |
        ppmtopcx -planes 4 >"$work/ega/photo{}.pcx" 2>/dev/null || exit 1
    rm -f "$work/photo{}.ppm"' || fail "drawing the pictures failed"
eachPcxtoppm() { for f in "$1"/*.pcx; do pcxtoppm "$f"; done; }
nowNs() { date +%s%N; }
for kind in rgb ega; do
    label="24-bit"
    [ "$kind" = ega ] && label="16-colour"
    # Side by side, three rounds: one pcx2grob run into a fresh folder (so that no file is
    # replaced), then a pcxtoppm run of each picture.
    oursNs=0 theirsNs=0
    eachPcxtoppm "$work/$kind" >/dev/null 2>&1
    for _ in 1 2 3; do
        rm -rf "$work/out"
        mkdir "$work/out"
        start=$(nowNs)
        "$converter" --output-dir "$work/out" "$work/$kind"/*.pcx >/dev/null 2>&1 ||
            fail "pcx2grob failed on the $label pictures"
        middle=$(nowNs)
        eachPcxtoppm "$work/$kind" >/dev/null 2>&1
        end=$(nowNs)
        oursNs=$((oursNs + middle - start)) theirsNs=$((theirsNs + end - middle))
    done
    ours=$((oursNs / 3000000)) theirs=$((theirsNs / 3000000))
    row "$pictures different 640×480 $label pictures: one pcx2grob run / $pictures pcxtoppm runs" \
        "$ours ms / $theirs ms = $(ratio "$ours" "$theirs") ×" "under 0.2 ×"
done

# --- One large photo: plain (streamed) and fitted to the calculator's screen --------------------
"$makePhoto" 4000 3000 1 "$work/large.ppm" || fail "make_photo failed"
ppmtopcx -24bit "$work/large.ppm" >"$work/large.pcx" 2>/dev/null || fail "ppmtopcx failed"
pnmtopng "$work/large.ppm" >"$work/large.png" 2>/dev/null || fail "pnmtopng failed"
for large in large.pcx large.png; do
    plain=(-o "$work/large.HP" "$work/$large")
    fitted=(--fit 131x64 --dither=floyd-steinberg -o "$work/large.HP" "$work/$large")
    elapsed=$(msPerRun "$converter" "${plain[@]}")
    row "4000×3000 photo (${large#large.}), plain conversion: time, peak memory" \
        "$elapsed ms, $(peakMiB "$converter" "${plain[@]}") MiB" "under 16 MiB"
    elapsed=$(msPerRun "$converter" "${fitted[@]}")
    row "4000×3000 photo (${large#large.}) --fit 131x64 --dither=floyd-steinberg: time, peak memory" \
        "$elapsed ms, $(peakMiB "$converter" "${fitted[@]}") MiB" "under 500 ms, under 100 MiB"
done

# --- The same photo as a JPEG: pcx2grob against netpbm's pipeline and ImageMagick ----------------
# libjpeg-turbo decodes at 1/8 scale for the fit; the netpbm pipeline asks djpeg for the same
# scale. ImageMagick (when installed, for this comparison only) decodes as it chooses.
for tool in cjpeg djpeg pamscale ppmtopgm pamditherbw; do
    command -v "$tool" >/dev/null || die "$tool is missing (scripts/install-deps.sh)"
done
cjpeg -quality 90 "$work/large.ppm" >"$work/large.jpg" || die "cjpeg failed"
cjpeg -quality 90 -progressive "$work/large.ppm" >"$work/progressive.jpg" || die "cjpeg failed"
# Written to standard output, as the pipelines write theirs.
jpegFit=(--fit 131x64 --dither=floyd-steinberg -o -)
netpbmFit() { djpeg -scale 1/8 "$1" | pamscale -xyfit 131 64 | ppmtopgm | pamditherbw -fs; }
magickFit() {
    convert "$1" -resize 131x64 -colorspace gray -dither FloydSteinberg -monochrome "$work/magick.pbm"
}
fewRuns=$((repeats < 10 ? repeats : 10))
for jpeg in large progressive; do
    label="baseline"
    [ "$jpeg" = progressive ] && label="progressive"
    ours=$(msPerRun "$converter" "${jpegFit[@]}" "$work/$jpeg.jpg")
    /usr/bin/time -f %M -o "$work/jpeg.rss" "$converter" "${jpegFit[@]}" "$work/$jpeg.jpg" \
        >/dev/null 2>&1 || die "pcx2grob failed on the $label JPEG"
    rss=$(($(tail -n1 "$work/jpeg.rss") / 1024))
    # The time goals are the baseline photo's; a progressive one is held whole in coefficients.
    memoryGoal="under 40 MiB" netpbmGoal="under 1 ×" magickGoal="under 0.1 ×"
    [ "$jpeg" = progressive ] && memoryGoal="under 64 MiB" netpbmGoal="—" magickGoal="—"
    theirs=$(repeats=$fewRuns msPerRun netpbmFit "$work/$jpeg.jpg")
    row "4000×3000 $label JPEG --fit 131x64 --dither=floyd-steinberg: time, peak memory" \
        "$ours ms, $rss MiB" "$memoryGoal"
    row "… against djpeg -scale 1/8 \\| pamscale -xyfit 131 64 \\| ppmtopgm \\| pamditherbw -fs" \
        "$ours ms / $theirs ms = $(ratio "$ours" "$theirs") ×" "$netpbmGoal"
    if command -v convert >/dev/null; then
        magick=$(repeats=$((fewRuns < 3 ? fewRuns : 3)) msPerRun magickFit "$work/$jpeg.jpg")
        row "… against ImageMagick convert -resize 131x64 -colorspace gray -dither FloydSteinberg -monochrome" \
            "$ours ms / $magick ms = $(ratio "$ours" "$magick") ×" "$magickGoal"
    fi
done

# The default method, the search, against Floyd-Steinberg and the same pipeline side by side:
# rounds of ten runs of each in turn, so that a busy moment weighs on all three alike.
# shellcheck disable=SC2016 # $1 is the argument of the sh -c that runs it
netpbmLine='djpeg -scale 1/8 "$1" | pamscale -xyfit 131 64 | ppmtopgm | pamditherbw -fs'
mapfile -t figures < <(sideBySide "$converter" --fit 131x64 -o - "$work/large.jpg" \; \
    "$converter" "${jpegFit[@]}" "$work/large.jpg" \; sh -c "$netpbmLine" sh "$work/large.jpg")
searched=${figures[0]} diffused=${figures[1]} theirs=${figures[2]}
row "4000×3000 baseline JPEG --fit 131x64, the default (the search), beside Floyd-Steinberg and the pipeline" \
    "$searched ms, $diffused ms, $theirs ms: $(ratio "$searched" "$theirs") × the pipeline's" \
    "under 1 ×"

[ "${BENCH_PART:-}" = converter ] && exit 0

# --- Sending an object to the calculator through a line paced as 9600 bps ----------------------
bash "$here/send_bench.sh" "$build"

# --- The window program under Xvfb, on screens of four sizes -----------------------------------
mkdir "$work/pics"
cp "$sample" "$work/pics/CAT.PCX"

presentCount() { tr -d ' \n' <"$work/presents" 2>/dev/null || echo 0; }

# Milliseconds from the start of picgrob-en until its window is shown; leaves it running under
# /usr/bin/time (peak memory into $work/picgrob.rss); sets programPid (the program) and window.
startProgram() {
    local start end
    rm -f "$work/presents"
    start=$(date +%s%N)
    (cd "$work/pics" && PICGROB_PRESENT_COUNT_FILE="$work/presents" \
        exec /usr/bin/time -f %M -o "$work/picgrob.rss" "$program") >/dev/null 2>&1 &
    timePid=$!
    window=$(WaitForWindow picgrob-en) || fail "the program's window did not appear"
    end=$(date +%s%N)
    programPid=$(pgrep -P "$timePid" -x picgrob-en | head -n1)
    [ -n "$programPid" ] || fail "cannot find the program's process"
    startupMs=$(((end - start) / 1000000))
}

stopProgram() {
    kill "$programPid" 2>/dev/null
    wait "$timePid" 2>/dev/null
    programPid=""
}

# One row of the window table: the program on a bare Xvfb screen of size $1, in the window size
# it chooses itself there.
measureScreen() {
    local screen=$1 startups median size idle cross follow seconds frames before after rss
    StartXvfb "$screen"
    startups=()
    for _ in 1 2 3 4 5; do
        startProgram
        startups+=("$startupMs")
        stopProgram
    done
    median=$(printf '%s\n' "${startups[@]}" | sort -n | sed -n 3p)

    startProgram
    size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
    xdotool windowfocus --sync "$window"
    sleep 3  # the title's zoom-in
    read -r idle _ < <(CpuDuring "$programPid" sleep 10)
    AnswerDialogue CAT
    xdotool mousemove --window "$window" 320 240
    sleep 0.5
    read -r cross _ < <(CpuDuring "$programPid" sleep 10)
    before=$(presentCount)
    read -r follow seconds < <(CpuDuring "$programPid" SweepMouse)
    sleep 0.1
    after=$(presentCount)
    frames=$(awk -v n=$((after - before)) -v s="$seconds" 'BEGIN { printf "%.1f", n / s }')
    xdotool key Escape
    WaitForExit 5 "$timePid" || { xdotool key Escape; WaitForExit 5 "$timePid"; }
    programPid=""
    rss=$(($(tail -n1 "$work/picgrob.rss") / 1024))
    printf '| %s | %s | %s ms | %s %% | %s %% | %s %% | %s | %s MiB |\n' "${screen/x/×}" \
        "${size/x/×}" "$median" "$idle" "$cross" "$follow" "$frames" "$rss"
    StopXvfb
}

echo
echo "| Xvfb screen | window | start-up to the window shown (median of 5) | CPU at the first prompt, 10 s | CPU at the crosshair, 10 s | CPU following 400 mouse moves 5 ms apart | frames presented a second while following | peak memory (max RSS), title to crosshair and Esc |"
echo "|---|---|---|---|---|---|---|---|"
for screen in 1024x768 1920x1080 2560x1600 3840x2160; do
    measureScreen "$screen"
done
echo "| goal | the program's own | no slower than about 110 ms | under 0.5 % | under 0.5 % | under 10 % | at most about 60 | under 40 MiB |"
echo

# --- The window front end alone: the probe of bench/idle_cpu.sh --------------------------------
if [ -x "$build/tests/WindowProbe" ]; then
    echo "| measure | figure | goal |"
    echo "|---|---|---|"
    bash "$here/idle_cpu.sh" "$build" 2>/dev/null | sed 's/^idle_cpu: //' | while IFS= read -r line; do
        case $line in
            *"mouse moving"*) row "window probe: ${line%%: *}" "${line#*: }" "at most about 60 frames a second, under 10 %" ;;
            *"% of one core"*)
                [[ $line =~ :\ ([0-9.]+%) ]]
                row "window probe: ${line%%:*}" "${BASH_REMATCH[1]} of one core" "under 0.5 %" ;;
            *) row "window probe" "$line" "—" ;;
        esac
    done
fi
