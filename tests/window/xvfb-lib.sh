# shellcheck shell=bash
# xvfb-lib.sh — sourced by the window tests and the benchmarks: the steps they all take with a
# window program under a private Xvfb (start it, wait for its window, answer the dialogue, drag,
# wait for its end and exit code, measure its CPU), and a clean-up that stops what they started.
#   here=$(cd "$(dirname "$0")" && pwd); . "$here/xvfb-lib.sh"; StartXvfb 1024x768
# Gives:
#   UseBuild BUILD_DIR [NAME...]   the build's programs and tools (below), those named checked
#   $scriptName        the sourcing script's name without .sh, for messages
#   $work              a fresh work folder, removed at the end unless KEEP_WORK=1
#   $programPid        the program the script started (set it when starting one yourself): the
#   $window            clean-up stops it; its window's id
#   fail MESSAGE       prints the message and the work folder's logs, exits 1
#   StartXvfb WxH      a screen of that size; exports DISPLAY; StopXvfb ends it
#   WaitForWindow TITLE            prints the id of the visible window of that exact title
#   StartProbe LOG                 the window probe $probe, logging to LOG (below)
#   StartProgramIn NAME [PICTURE] [WIDTH HEIGHT]    $program in a folder of its own (below)
#   AnswerDialogue PICTURE [OUTPUT]                  the program's first questions (below)
#   Drag BUTTON X Y TO_X TO_Y      presses the button at window point X,Y, moves, releases
#   WaitForLine FILE PATTERN       waits up to 60 s for a line of FILE matching the ERE
#   AfterNewLine FILE PATTERN COMMAND...   runs it, waits for one more such line (below)
#   WaitForExit SECONDS [PID]      waits for the program's end (below)
#   WindowSize                     prints the window's "WIDTH HEIGHT"
#   ScreenArea WIDTH HEIGHT        prints "X Y WIDTH HEIGHT" of the screen's area in the window
#   CpuTicks PID, CpuDuring PID COMMAND..., SweepMouse    CPU figures (below)

scriptName=$(basename "$0" .sh)
work=$(mktemp -d "${TMPDIR:-/tmp}/${scriptName}.XXXXXX")
xvfbPid=""
programPid=""
window=""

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
        if [ -s "$f" ]; then
            echo "--- $(basename "$f")" >&2
            cat "$f" >&2
        fi
    done
    exit 1
}

# Sets build to BUILD_DIR's full path and the paths of what the scripts use from it: program
# (picgrob-en), converter (pcx2grob), probe (the window probe), closeWindow, captureWindow and
# compareScaled (the window tools), sample (the sample picture), makePhoto (the photo maker).
# Fails unless each variable NAME given names a file that is there.
UseBuild() {
    build=$(cd "$1" && pwd) || fail "no build folder $1"
    shift
    # shellcheck disable=SC2034 # for the scripts that source this file
    {
        program=$build/picgrob-en
        converter=$build/pcx2grob
        probe=$build/tests/WindowProbe
        closeWindow=$build/tests/CloseWindow
        captureWindow=$build/tests/CaptureWindow
        compareScaled=$build/tests/CompareScaled
        sample=$build/samples/sample.pcx
        makePhoto=$build/samples/make_photo
    }
    local name
    for name in "$@"; do
        [ -s "${!name}" ] || fail "no ${!name} (build the targets first: cmake --build $build)"
    done
}

StartXvfb() {
    local screen=$1
    command -v Xvfb >/dev/null || fail "Xvfb is not installed"
    command -v xdotool >/dev/null || fail "xdotool is not installed"
    # Xvfb writes the display number it chose to fd 3.
    rm -f "$work/display"
    # -noreset: a server that resets as its last client leaves drops a connection set up meanwhile
    # (a tool's started as the program before it ends); start_test.sh tries the program on that.
    Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$work/display" \
        2>"$work/xvfb.err" &
    xvfbPid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    DISPLAY=":$(head -n1 "$work/display")"
    export DISPLAY
}

# Stops the Xvfb of StartXvfb, so that the next StartXvfb gives a fresh screen.
StopXvfb() {
    kill "$xvfbPid" 2>/dev/null
    wait "$xvfbPid" 2>/dev/null
    xvfbPid=""
}

# Looks every 5 ms, for up to 20 s, so that a benchmark can time the window's coming up.
WaitForWindow() {
    local found
    for _ in $(seq 4000); do
        found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
        if [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
        sleep 0.005
    done
    return 1
}

# Starts the window probe $probe logging to LOG, its standard error in $work/probe.err; waits for
# its window and focuses it. Sets programPid and window.
StartProbe() {
    "$probe" "$1" 2>"$work/probe.err" &
    programPid=$!
    window=$(WaitForWindow WindowProbe) || fail "the probe's window did not appear"
    xdotool windowfocus --sync "$window" || fail "cannot focus the probe's window"
}

# Starts $program in a fresh folder $work/NAME (holding PICTURE as CAT.PCX when one is given), its
# output in $work/NAME.out and .err; waits for its window, puts it at 0,0 in WIDTH x HEIGHT
# (640x480 unless told), focuses it and lets the title's zoom-in pass. Sets folder, programPid
# and window.
StartProgramIn() {
    folder=$work/$1
    mkdir "$folder"
    [ -n "${2:-}" ] && cp "$2" "$folder/CAT.PCX"
    (cd "$folder" && exec "$program") >"$work/$1.out" 2>"$work/$1.err" &
    programPid=$!
    window=$(WaitForWindow "$(basename "$program")") || fail "$1: the program's window did not appear"
    xdotool windowsize --sync "$window" "${3:-640}" "${4:-480}"
    xdotool windowmove --sync "$window" 0 0
    xdotool windowfocus --sync "$window" || fail "$1: cannot focus the program's window"
    sleep 2  # the title's zoom-in
}

# Answers the program's questions: the picture's name, the output's (Enter alone keeps the
# default name) and "n" to the last; then waits a second for the picture to come up.
AnswerDialogue() {
    xdotool type --delay 50 "$1"
    xdotool key Return
    [ -n "${2:-}" ] && xdotool type --delay 50 "$2"
    xdotool key Return
    xdotool type --delay 50 'n'
    sleep 1
}

# Presses BUTTON at window point X,Y, moves to TO_X,TO_Y in four steps and releases it there, with
# the pauses a hand makes, so that the program sees each state.
Drag() {
    local button=$1 x=$2 y=$3 toX=$4 toY=$5
    xdotool mousemove --window "$window" "$x" "$y"
    sleep 0.3
    xdotool mousedown "$button"
    sleep 0.3
    for step in 1 2 3 4; do
        xdotool mousemove --window "$window" $((x + (toX - x) * step / 4)) \
            $((y + (toY - y) * step / 4))
        sleep 0.2
    done
    sleep 0.3
    xdotool mouseup "$button"
    sleep 0.5
}

WaitForLine() {
    for _ in $(seq 600); do
        grep -Eq "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# Runs COMMAND, then waits up to 60 s (a loaded machine can hold the probe back that long) for FILE
# to hold more lines matching the ERE PATTERN than it did before (the probe logs what it has
# done); fails (returns 1) when none comes.
AfterNewLine() {
    local file=$1 pattern=$2 before
    shift 2
    before=$(grep -Ec "$pattern" "$file")
    "$@"
    for _ in $(seq 1200); do
        [ "$(grep -Ec "$pattern" "$file")" -gt "$before" ] && return 0
        sleep 0.05
    done
    return 1
}

# Waits up to SECONDS for process PID ($programPid unless told) to end; then sets exitCode to its
# exit code (when the script started it) and, for $programPid, empties programPid. Fails (returns
# 1) when it is still running.
WaitForExit() {
    local pid=${2:-$programPid}
    for _ in $(seq $(($1 * 20))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$pid" 2>/dev/null && return 1
    local code=0
    wait "$pid" 2>/dev/null || code=$?
    # shellcheck disable=SC2034 # for the scripts that source this file
    exitCode=$code
    [ "$pid" = "$programPid" ] && programPid=""
    return 0
}

WindowSize() {
    xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p'
}

# The largest centred 4:3 area of a window of WIDTH x HEIGHT: where it shows the 640x480 screen.
ScreenArea() {
    local width=$1 height=$2
    if [ $((width * 3)) -gt $((height * 4)) ]; then
        echo "$(((width - height * 4 / 3) / 2)) 0 $((height * 4 / 3)) $height"
    else
        echo "0 $(((height - width * 3 / 4) / 2)) $width $((width * 3 / 4))"
    fi
}

# The CPU time process PID has used, user and system, in clock ticks: fields 14 and 15 of its
# stat, counted after the command name's closing parenthesis.
CpuTicks() {
    sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

# Runs COMMAND and prints "PERCENT SECONDS": the percentage of one core process PID used while it
# ran (two decimals), and how long it took.
CpuDuring() {
    local pid=$1 ticks0 ticks1 start end
    shift
    ticks0=$(CpuTicks "$pid")
    start=$(date +%s%N)
    "$@"
    ticks1=$(CpuTicks "$pid")
    end=$(date +%s%N)
    awk -v t=$((ticks1 - ticks0)) -v hz="$(getconf CLK_TCK)" -v ns=$((end - start)) \
        'BEGIN { printf "%.2f %.3f\n", t / hz * 100 / (ns / 1e9), ns / 1e9 }'
}

# Moves the pointer over the window in 400 small steps 5 ms apart, as a hand following a line.
SweepMouse() {
    local moves=()
    for step in $(seq 0 399); do
        moves+=(mousemove --window "$window" $((40 + step)) $((60 + step / 2)) sleep 0.005)
    done
    xdotool "${moves[@]}"
}
