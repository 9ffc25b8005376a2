#!/usr/bin/env bash
# picker_test.sh — picgrob-pick under Xvfb, driven by xdotool, waiting on the screens it logs
# (PICGROB_PICK_LOG): a drag, a wheel turn and tone keys, then Enter writes an object; the
# command line it printed writes the same bytes; its calculator screen, once settled, equals the
# --preview of that command line at the same scale, of four greys and of eight; Esc writes nothing;
# a picture it cannot read gives the converter's message and no window.
# Usage: picker_test.sh BUILD_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/xvfb-lib.sh
. "$here/xvfb-lib.sh"
UseBuild "${1:?usage: picker_test.sh BUILD_DIR}" converter captureWindow makePhoto
picker=$build/picker/picgrob-pick
[ -x "$picker" ] || fail "no $picker"
for tool in xdotool pnmtopng pngtopnm pamcut cmp; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh)"
done
StartXvfb 1280x800
cd "$work" || fail "no work folder"
"$makePhoto" 900 600 3 photo.ppm || fail "make_photo failed"
pnmtopng photo.ppm >photo.png 2>/dev/null || fail "pnmtopng failed"
log=$work/pick.log
touch "$log"

# Waits until the picker shows the converter's object and has shown nothing new for half a
# second: on a busy machine one input may be answered in several batches, each with its own.
WaitForSettled() {
    local last="" count now
    for _ in $(seq 600); do
        now=$(wc -l <"$log")
        if [ "$now" = "$last" ] && tail -n1 "$log" | grep -q '^shown exact'; then
            count=$((count + 1))
            [ "$count" -ge 5 ] && return 0
        else
            count=0
        fi
        last=$now
        sleep 0.1
    done
    return 1
}

# Starts the picker on photo.png with the options given; sets window.
StartPicker() {
    PICGROB_PICK_LOG=$log "$picker" photo.png "$@" >"$work/pick.out" 2>"$work/pick.err" &
    programPid=$!
    window=$(WaitForWindow picgrob-pick) || fail "no picker window"
    WaitForLine "$log" '^shown exact' || fail "the first screen was never shown"
    # Keys go to the window under the pointer (no window manager).
    xdotool mousemove --window "$window" 5 5
}

# --- Esc writes nothing --------------------------------------------------------------------------
StartPicker -o escaped.HP
xdotool key Escape
WaitForExit 20 || fail "Esc did not end the picker"
[ "$exitCode" -eq 1 ] || fail "Esc ended with $exitCode, not 1"
[ ! -e escaped.HP ] || fail "Esc wrote an object"
[ ! -s "$work/pick.out" ] || fail "Esc printed: $(cat "$work/pick.out")"

# --- A drag, a wheel turn and tone keys; Enter writes ---------------------------------------------
: >"$log"
StartPicker --dither=floyd-steinberg -o picked.HP
# The frame starts centred in the picture, which is centred in its part of the window.
AfterNewLine "$log" '^shown exact' xdotool mousemove --window "$window" 300 300 mousedown 1 \
    mousemove --window "$window" 320 310 mousemove --window "$window" 340 320 mouseup 1 ||
    fail "the drag's object was never shown"
AfterNewLine "$log" '^shown exact' xdotool click --window "$window" 5 click --window "$window" 5 ||
    fail "the wheel's object was never shown"
AfterNewLine "$log" '^shown exact' xdotool key g i ||
    fail "the tone keys' object was never shown"
WaitForSettled || fail "the picker never settled on the converter's object"
grep -q '^shown likeness' "$log" || fail "no likeness was shown while the frame moved"
"$captureWindow" "$window" settled.ppm || fail "cannot capture the window"
read -r _ _ _ _ _ screenLeft screenTop screenWidth screenHeight _ scale < <(tail -n1 "$log")
xdotool key Return
WaitForExit 30 || fail "Enter did not end the picker"
[ "$exitCode" -eq 0 ] || fail "Enter ended with $exitCode"
[ -s picked.HP ] || fail "Enter wrote no object"
command=$(head -n1 "$work/pick.out")
case "$command" in
    "pcx2grob "*--grey*--invert*--area*photo.png) ;;
    *) fail "the command line printed is not the settings': $command" ;;
esac
grep -Eq '^picked.HP: 131 x (64|128), [0-9]+ bytes, checksum #[0-9A-F]{4}h$' "$work/pick.out" ||
    fail "no size and checksum line: $(cat "$work/pick.out")"

# The printed command line, run as it is, writes the same bytes; its preview at the window's
# scale is what the window showed.
eval "set -- ${command#pcx2grob }"
"$converter" "$@" -o again.HP --preview again.png --scale "$scale" ||
    fail "the printed command line failed"
cmp -s picked.HP again.HP || fail "the printed command line writes other bytes than Enter"
pngtopnm again.png >preview.ppm
pamcut -left "$screenLeft" -top "$screenTop" -width "$screenWidth" -height "$screenHeight" \
    settled.ppm >shown.ppm || fail "cannot cut the screen out of the capture"
cmp -s shown.ppm preview.ppm || fail "the screen shown is not the --preview of the command line"

# --- Eight greys: the screen is the --preview of the command line, the object three bitmaps ------
: >"$log"
StartPicker --greys 8 -o eight.HP
WaitForSettled || fail "the picker never settled on the eight-grey object"
"$captureWindow" "$window" eight.ppm || fail "cannot capture the eight-grey window"
read -r _ _ _ _ _ screenLeft screenTop screenWidth screenHeight _ scale < <(tail -n1 "$log")
xdotool key Return
WaitForExit 30 || fail "Enter did not end the eight-grey picker"
[ "$exitCode" -eq 0 ] || fail "Enter ended the eight-grey picker with $exitCode"
command=$(head -n1 "$work/pick.out")
case "$command" in
    "pcx2grob "*"--greys 8"*photo.png) ;;
    *) fail "the eight-grey command line is not the settings': $command" ;;
esac
"$converter" --info eight.HP | grep -Eq 'three (bitmaps )?of 131 x [0-9]+ for eight' ||
    fail "the eight-grey object is not three bitmaps: $("$converter" --info eight.HP)"
eval "set -- ${command#pcx2grob }"
"$converter" "$@" -o eight-again.HP --preview eight.png --scale "$scale" ||
    fail "the eight-grey command line failed"
cmp -s eight.HP eight-again.HP || fail "the eight-grey command line writes other bytes than Enter"
pngtopnm eight.png >eight-preview.ppm
pamcut -left "$screenLeft" -top "$screenTop" -width "$screenWidth" -height "$screenHeight" \
    eight.ppm >eight-shown.ppm || fail "cannot cut the eight-grey screen out of the capture"
cmp -s eight-shown.ppm eight-preview.ppm ||
    fail "the eight-grey screen shown is not the --preview of the command line"

# --- A picture it cannot read: the converter's words, no window ----------------------------------
printf 'no picture' >bad.png
"$picker" bad.png >"$work/bad.out" 2>"$work/bad.err"
code=$?
[ "$code" -eq 1 ] || fail "an unreadable picture ended with $code"
grep -q '^picgrob-pick: cannot read bad.png: ' "$work/bad.err" || fail "no message for bad.png"
[ -z "$(xdotool search --name picgrob-pick 2>/dev/null)" ] || fail "a window opened for bad.png"

echo "picker_test: Esc, drag, wheel, tone keys and Enter, the command line and the screen shown," \
    "eight greys"
