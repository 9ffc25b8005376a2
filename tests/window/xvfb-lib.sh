# xvfb-lib.sh — sourced by the window tests and the window benchmarks: a work folder, a private
# Xvfb on a display number it picks itself, and a clean-up that stops what the script started.
#   scriptName=NAME; . tests/window/xvfb-lib.sh; StartXvfb
# Gives: $work, $xvfbPid, $programPid (set it to the program the script starts), fail MESSAGE
# (prints the work folder's logs and exits 1), StartXvfb [WIDTHxHEIGHT] (a screen of that size,
# 1024x768 unless told; exports DISPLAY), StartProgramIn NAME [PICTURE] (below). KEEP_WORK=1
# keeps the work folder for a look afterwards.

work=$(mktemp -d "${TMPDIR:-/tmp}/${scriptName}.XXXXXX")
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
    echo "$scriptName: FAIL: $*" >&2
    for f in "$work"/*.log "$work"/*.out "$work"/*.err; do
        [ -s "$f" ] && { echo "--- $(basename "$f")" >&2; cat "$f" >&2; }
    done
    exit 1
}

StartXvfb() {
    local screen=${1:-1024x768}
    command -v Xvfb >/dev/null || fail "Xvfb is not installed"
    command -v xdotool >/dev/null || fail "xdotool is not installed"
    # Xvfb writes the display number it chose to fd 3.
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
    xvfbPid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$work/display")"
}

# Starts $program in a fresh folder $work/NAME (holding PICTURE as CAT.PCX when one is given), its
# output in $work/NAME.out and .err; waits for its window, puts it at 0,0 in 640x480, focuses it and
# lets the title's zoom-in pass. Sets folder, programPid and window.
StartProgramIn() {
    folder=$work/$1
    mkdir "$folder"
    [ -n "${2:-}" ] && cp "$2" "$folder/CAT.PCX"
    (cd "$folder" && exec "$program") >"$work/$1.out" 2>"$work/$1.err" &
    programPid=$!
    window=$(timeout 20 xdotool search --sync --name "^$(basename "$program")\$" | head -n1)
    [ -n "$window" ] || fail "$1: the program's window did not appear"
    xdotool windowsize --sync "$window" 640 480
    xdotool windowmove --sync "$window" 0 0
    xdotool windowfocus --sync "$window" || fail "$1: cannot focus the program's window"
    sleep 2  # the title's zoom-in
}
