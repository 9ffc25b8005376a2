#!/usr/bin/env bash
# typical_run_test.sh BUILD_DIR — the real picgrob-en under its own Xvfb, driven by xdotool through
# a typical run: CAT, Enter, "n", the 131x64 frame dragged with the right button, "y". The CAT.HP it
# writes must equal what pcx2grob writes for the frame at the pixel the button was released on.
set -u

build=$(cd "${1:?usage: typical_run_test.sh BUILD_DIR}" && pwd) || exit 1
program=$build/picgrob-en
converter=$build/pcx2grob
sample=$build/samples/sample.pcx
scriptName=typical_run_test
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb-lib.sh"

[ -x "$program" ] || fail "no program at $program (build the picgrob-en target)"
[ -x "$converter" ] || fail "no converter at $converter (build the pcx2grob target)"
[ -s "$sample" ] || fail "no sample picture at $sample (build the samples target)"

StartXvfb

mkdir "$work/pics"
cp "$sample" "$work/pics/CAT.PCX"
cd "$work/pics" || fail "cannot enter $work/pics"
"$program" >"$work/program.out" 2>"$work/program.err" &
programPid=$!
window=$(timeout 20 xdotool search --sync --name '^picgrob-en$' | head -n1)
[ -n "$window" ] || fail "the program's window did not appear"

# A known window size and place, so that a window point maps to a known screen pixel.
xdotool windowsize --sync "$window" 800 600
xdotool windowmove --sync "$window" 0 0
xdotool windowfocus --sync "$window" || fail "cannot focus the program's window"
sleep 2  # the title's zoom-in

read -r width height < <(xdotool getwindowgeometry "$window" |
    sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
[ -n "$width" ] && [ -n "$height" ] || fail "cannot read the window's size"

# The window shows the 640x480 screen in the largest centred 4:3 area.
if [ $((width * 3)) -gt $((height * 4)) ]; then
    areaWidth=$((height * 4 / 3)); areaHeight=$height
    areaX=$(((width - areaWidth) / 2)); areaY=0
else
    areaWidth=$width; areaHeight=$((width * 3 / 4))
    areaX=0; areaY=$(((height - areaHeight) / 2))
fi
releaseX=500
releaseY=300
left=$(((releaseX - areaX) * 640 / areaWidth))
top=$(((releaseY - areaY) * 480 / areaHeight))
echo "typical_run_test: window ${width}x${height}, release at $releaseX,$releaseY = pixel $left,$top"

xdotool type --delay 50 'CAT'
xdotool key --delay 50 Return Return
xdotool type --delay 50 'n'
sleep 1  # the picture comes up

xdotool mousemove --window "$window" 200 150
sleep 0.3
xdotool mousedown 3
sleep 0.3
for step in 1 2 3 4; do
    xdotool mousemove --window "$window" $((200 + (releaseX - 200) * step / 4)) \
        $((150 + (releaseY - 150) * step / 4))
    sleep 0.2
done
sleep 0.3
xdotool mouseup 3
sleep 0.5
xdotool type --delay 50 'y'

for _ in $(seq 100); do
    kill -0 "$programPid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$programPid" 2>/dev/null && fail "the program did not end after the yes key"
code=0
wait "$programPid" || code=$?
programPid=""
[ "$code" = 0 ] || fail "the program ended with $code, expected 0"

[ -s CAT.HP ] || fail "no CAT.HP was written"
"$converter" --frame "$left,$top" --output "$work/expected.HP" CAT.PCX 2>"$work/pcx2grob.err" ||
    fail "pcx2grob failed"
head -c 40 CAT.HP | grep -q 'GROB 131 64 ' || fail "CAT.HP is not a 131x64 GROB: $(head -c 40 CAT.HP)"
cmp -s CAT.HP "$work/expected.HP" ||
    fail "CAT.HP differs from pcx2grob --frame $left,$top"
echo "typical_run_test: CAT.HP equals pcx2grob --frame $left,$top"
