#!/usr/bin/env bash
# window_faults_test.sh BUILD_DIR — the real picgrob-en under its own Xvfb, its window closed the
# way a window manager closes it (WM_DELETE_WINDOW) at the first prompt, in the browser, during a
# drag and at the confirmation prompt: each time it ends at once with the Ctrl-Break exit code 255,
# no crash and no output file. KEEP_WORK=1 keeps the work folder for a look afterwards.
set -u

build=$(cd "${1:?usage: window_faults_test.sh BUILD_DIR}" && pwd) || exit 1
program=$build/picgrob-en
sample=$build/samples/sample.pcx
work=$(mktemp -d "${TMPDIR:-/tmp}/window_faults_test.XXXXXX")
xvfbPid=""
programPid=""

cleanup() {
    [ -n "$programPid" ] && kill "$programPid" 2>/dev/null
    [ -n "$xvfbPid" ] && kill "$xvfbPid" 2>/dev/null
    wait 2>/dev/null
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "window_faults_test: FAIL: $*" >&2
    for f in "$work"/*.out "$work"/*.err; do
        [ -s "$f" ] && { echo "--- $(basename "$f")" >&2; cat "$f" >&2; }
    done
    exit 1
}

[ -x "$program" ] || fail "no program at $program (build the picgrob-en target)"
[ -s "$sample" ] || fail "no sample picture at $sample (build the samples target)"
command -v Xvfb >/dev/null || fail "Xvfb is not installed"
command -v xdotool >/dev/null || fail "xdotool is not installed"

# This xdotool's windowclose destroys the window instead of asking it to close, and bare Xvfb has
# no window manager: a few lines of Xlib send the WM_DELETE_WINDOW message a close button sends.
cat >"$work/close_window.c" <<'EOF'
#include <X11/Xlib.h>
#include <stdlib.h>
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) return 1;
    Window window = (Window)strtoul(argv[1], NULL, 0);
    XEvent event = {0};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
    return 0;
}
EOF
cc -o "$work/close_window" "$work/close_window.c" -lX11 2>"$work/cc.err" ||
    fail "cannot build the closing helper (libX11 headers missing?)"

# Xvfb picks a free display number itself and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
xvfbPid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

# Starts the program in a fresh folder holding CAT.PCX; sets programPid, window and folder.
startProgram() {
    folder=$work/$1
    mkdir "$folder"
    cp "$sample" "$folder/CAT.PCX"
    (cd "$folder" && exec "$program") >"$work/$1.out" 2>"$work/$1.err" &
    programPid=$!
    window=$(timeout 20 xdotool search --sync --name '^picgrob-en$' | head -n1)
    [ -n "$window" ] || fail "$1: the program's window did not appear"
    xdotool windowsize --sync "$window" 640 480
    xdotool windowmove --sync "$window" 0 0
    xdotool windowfocus --sync "$window" || fail "$1: cannot focus the program's window"
    sleep 2  # the title's zoom-in
}

# Closes the window; the program must be gone within 2 s, with exit code 255 and no output file.
closeAndCheck() {
    kill -0 "$programPid" 2>/dev/null || fail "$1: the program ended before the window was closed"
    local start end code=0
    start=$(date +%s%N)
    "$work/close_window" "$window" || fail "$1: cannot send WM_DELETE_WINDOW"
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
