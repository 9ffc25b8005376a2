#!/usr/bin/env bash
# window_faults_test.sh BUILD_DIR — the real picgrob-en under its own Xvfb, its window closed the
# way a window manager closes it (WM_DELETE_WINDOW) at the first prompt, in the browser, during a
# drag and at the confirmation prompt: each time it ends at once with the Ctrl-Break exit code 255,
# no crash and no output file. KEEP_WORK=1 keeps the work folder for a look afterwards.
set -u

build=$(cd "${1:?usage: window_faults_test.sh BUILD_DIR}" && pwd) || exit 1
program=$build/picgrob-en
sample=$build/samples/sample.pcx
scriptName=window_faults_test
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb-lib.sh"

[ -x "$program" ] || fail "no program at $program (build the picgrob-en target)"
[ -s "$sample" ] || fail "no sample picture at $sample (build the samples target)"

# This xdotool's windowclose destroys the window instead of asking it to close, and bare Xvfb has
# no window manager: tests/window/CloseWindow.cpp sends the WM_DELETE_WINDOW message a close
# button sends.
closeWindow=$build/tests/CloseWindow
[ -x "$closeWindow" ] || fail "no closing helper at $closeWindow (build the CloseWindow target)"

StartXvfb

# Starts the program in a fresh folder holding CAT.PCX; sets programPid, window and folder.
startProgram() { StartProgramIn "$1" "$sample"; }

# Closes the window; the program must be gone within 2 s, with exit code 255 and no output file.
closeAndCheck() {
    kill -0 "$programPid" 2>/dev/null || fail "$1: the program ended before the window was closed"
    local start end code=0
    start=$(date +%s%N)
    "$closeWindow" "$window" || fail "$1: cannot send WM_DELETE_WINDOW"
    for _ in $(seq 40); do
        kill -0 "$programPid" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$programPid" 2>/dev/null && fail "$1: the program was still running 2 s after the close"
    end=$(date +%s%N)
    wait "$programPid" || code=$?
    programPid=""
    [ "$code" = 255 ] || fail "$1: the program ended with $code, expected 255"
    [ -s "$work/$1.err" ] && fail "$1: the program wrote on standard error"
    [ -z "$(find "$folder" -name '*.HP' -o -name '*.hp')" ] || fail "$1: an output file was written"
    echo "window_faults_test: $1: ended with 255 within $(((end - start) / 1000000)) ms of the close"
}

# --- At the first prompt: the program ends where DOS would, with ^C on the terminal ---------------
startProgram prompt
xdotool type --delay 50 'CA'
closeAndCheck prompt
tail -n1 "$work/prompt.out" | grep -q '\^C$' || fail "prompt: no ^C at the end of the terminal text"

# --- In the browser ---------------------------------------------------------------------------
startProgram browser
xdotool key Return
sleep 0.5
closeAndCheck browser

# --- During a drag of the free rectangle, the left button held ---------------------------------
startProgram drag
xdotool type --delay 50 'CAT'
xdotool key --delay 50 Return Return
xdotool type --delay 50 'n'
sleep 1  # the picture comes up
xdotool mousemove --window "$window" 100 100
sleep 0.2
xdotool mousedown 1
for step in 1 2 3; do
    xdotool mousemove --window "$window" $((100 + 60 * step)) $((100 + 40 * step))
    sleep 0.2
done
closeAndCheck drag
xdotool mouseup 1

# --- At the confirmation prompt after a frame was dropped --------------------------------------
startProgram confirm
xdotool type --delay 50 'CAT'
xdotool key --delay 50 Return Return
xdotool type --delay 50 'n'
sleep 1
xdotool mousemove --window "$window" 200 150
sleep 0.2
xdotool mousedown 3
sleep 0.2
xdotool mousemove --window "$window" 260 190
sleep 0.2
xdotool mouseup 3
sleep 0.5
closeAndCheck confirm

echo "window_faults_test: passed"
