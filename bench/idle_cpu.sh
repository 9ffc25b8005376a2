#!/usr/bin/env bash
# idle_cpu.sh BUILD_DIR — what the window front end costs: the CPU a program uses while it
# waits for a key, blocking or busy-polling (goal: under 0.5% of one core), and the frames
# presented while the mouse moves over the graphics screen (at most about 60 a second). Prints
# figures; asserts nothing.
set -u

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/../tests/window/xvfb-lib.sh
. "$here/../tests/window/xvfb-lib.sh"
UseBuild "${1:?usage: idle_cpu.sh BUILD_DIR}" probe

# Percentage of one core used by the probe over $1 seconds, with two decimals.
measureIdle() {
    local percent
    read -r percent _ < <(CpuDuring "$programPid" sleep "$1")
    echo "$percent"
}

# The last "presents N" line of the log, after asking the probe for it.
presents() {
    AfterNewLine "$log" '^presents ' xdotool key p
    grep '^presents ' "$log" | tail -n1 | cut -d' ' -f2
}

log=$work/probe.log
StartXvfb 1024x768
StartProbe "$log"
sleep 1
xdotool key b
sleep 0.5
echo "idle_cpu: text screen, blocking key read as in the dialogue (cursor blinking), 5 s: $(measureIdle 5)% of one core (goal: under 0.5%)"
xdotool key x
sleep 0.5
echo "idle_cpu: text screen, busy-polling mouse and keyboard (cursor blinking), 5 s: $(measureIdle 5)% of one core (goal: under 0.5%)"
xdotool key g
sleep 1
echo "idle_cpu: graphics screen, busy-polling as the selection loop does, 5 s: $(measureIdle 5)% of one core (goal: under 0.5%)"

# Mouse moves: 400 small steps 5 ms apart, the crosshair following them.
framesBefore=$(presents)
mouseLinesBefore=$(grep -c '^mouse ' "$log")
read -r percent seconds < <(CpuDuring "$programPid" SweepMouse)
framesAfter=$(presents)
mouseLinesAfter=$(grep -c '^mouse ' "$log")
awk -v frames=$((framesAfter - framesBefore)) -v states=$((mouseLinesAfter - mouseLinesBefore)) \
    -v percent="$percent" -v seconds="$seconds" 'BEGIN {
        printf "idle_cpu: mouse moving for %.2f s: %d mouse states seen, %d frames presented (%.1f a second, at most about 60), %.2f%% of one core\n",
            seconds, states, frames, frames / seconds, percent
    }'

xdotool key Escape
WaitForExit 10 || fail "the probe did not end after Esc"
