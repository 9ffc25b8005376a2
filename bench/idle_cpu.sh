#!/usr/bin/env bash
# idle_cpu.sh BUILD_DIR — what the window front end costs: the CPU a program uses while it
# waits for a key, blocking or busy-polling (goal: under 0.5% of one core), and the frames presented while the mouse moves
# over the graphics screen (at most about 60 a second). Prints figures; asserts nothing.
set -u

build=${1:?usage: idle_cpu.sh BUILD_DIR}
probe=$build/tests/WindowProbe
scriptName=idle_cpu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/window/xvfb-lib.sh"
die() { fail "$@"; }

[ -x "$probe" ] || die "no probe at $probe (build the WindowProbe target)"

StartXvfb

log=$work/probe.log
"$probe" "$log" 2>"$work/probe.err" &
programPid=$!
window=$(timeout 20 xdotool search --sync --name '^WindowProbe$' | head -n1)
[ -n "$window" ] || die "the probe's window did not appear"
xdotool windowfocus --sync "$window"

ticksPerSecond=$(getconf CLK_TCK)
cpuTicks() { sed 's/^.*) //' "/proc/$programPid/stat" | awk '{ print $12 + $13 }'; }
nanoseconds() { date +%s%N; }

# Percentage of one core used by the probe over $1 seconds, with two decimals.
measureIdle() {
    local ticks0 ticks1 start end
    ticks0=$(cpuTicks); start=$(nanoseconds)
    sleep "$1"
    ticks1=$(cpuTicks); end=$(nanoseconds)
    awk -v t=$((ticks1 - ticks0)) -v hz="$ticksPerSecond" -v ns=$((end - start)) \
        'BEGIN { printf "%.2f", t / hz * 100 / (ns / 1e9) }'
}

# The last "presents N" line of the log, after asking the probe for it.
presents() {
    local before
    before=$(grep -c '^presents ' "$log")
    xdotool key p
    for _ in $(seq 100); do
        [ "$(grep -c '^presents ' "$log")" -gt "$before" ] && break
        sleep 0.05
    done
    grep '^presents ' "$log" | tail -n1 | cut -d' ' -f2
}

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
moves=()
for step in $(seq 0 399); do
    moves+=(mousemove --window "$window" $((40 + step)) $((60 + step / 2)) sleep 0.005)
done
framesBefore=$(presents)
mouseLinesBefore=$(grep -c '^mouse ' "$log")
ticks0=$(cpuTicks); start=$(nanoseconds)
xdotool "${moves[@]}"
ticks1=$(cpuTicks); end=$(nanoseconds)
framesAfter=$(presents)
mouseLinesAfter=$(grep -c '^mouse ' "$log")
awk -v frames=$((framesAfter - framesBefore)) -v states=$((mouseLinesAfter - mouseLinesBefore)) \
    -v t=$((ticks1 - ticks0)) -v hz="$ticksPerSecond" -v ns=$((end - start)) 'BEGIN {
        seconds = ns / 1e9
        printf "idle_cpu: mouse moving for %.2f s: %d mouse states seen, %d frames presented (%.1f a second, at most about 60), %.2f%% of one core\n",
            seconds, states, frames, frames / seconds, t / hz * 100 / seconds
    }'

xdotool key Escape
wait "$programPid" 2>/dev/null
programPid=""
