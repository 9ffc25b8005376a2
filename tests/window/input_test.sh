#!/usr/bin/env bash
# input_test.sh BUILD_DIR — the window front end under its own Xvfb: keys typed and mouse moves and
# clicks made with xdotool reach the window probe as BIOS key codes and mouse states, Ctrl+C and
# SDL's quit event end it the Ctrl-Break way, and a probe left waiting uses little CPU.
set -u

build=${1:?usage: input_test.sh BUILD_DIR}
probe=$build/tests/WindowProbe
scriptName=input_test
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb-lib.sh"

[ -x "$probe" ] || fail "no probe at $probe (build the WindowProbe target)"

StartXvfb

# Starts the probe logging to $1; sets programPid and window.
startProbe() {
    "$probe" "$1" 2>"$work/probe.err" &
    programPid=$!
    window=$(timeout 20 xdotool search --sync --name '^WindowProbe$' | head -n1)
    [ -n "$window" ] || fail "the probe's window did not appear"
    xdotool windowfocus --sync "$window" || fail "cannot focus the probe's window"
}

# Waits up to 10 s for a line matching the pattern in log $1.
waitForLine() {
    for _ in $(seq 100); do
        grep -Eq "$2" "$1" && return 0
        sleep 0.1
    done
    return 1
}

# Waits for the probe to end; sets probeCode to its exit code.
waitForProbe() {
    for _ in $(seq 100); do
        kill -0 "$programPid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$programPid" 2>/dev/null && fail "the probe did not end"
    probeCode=0
    wait "$programPid" || probeCode=$?
    programPid=""
}

cpuTicks() {
    # utime and stime: fields 14 and 15, counted after the command name's closing parenthesis.
    sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

# --- Keys: letters, Enter, the cursor keys, function keys, the keypad without and with NumLock ---
log=$work/keys.log
startProbe "$log"
xdotool type --delay 30 'abc'
xdotool key --delay 30 Return BackSpace Tab Up Home Next F1 F10 KP_Up Delete
xdotool key --delay 30 Num_Lock KP_Up Num_Lock   # with NumLock on the keypad gives digits
waitForLine "$log" '^key 56$' || fail "the keys did not all arrive"
expected='97 98 99 13 8 9 0 72 0 71 0 81 0 59 0 68 0 72 0 83 56'
got=$(grep '^key ' "$log" | cut -d' ' -f2 | tr '\n' ' ' | sed 's/ $//')
[ "$got" = "$expected" ] || fail "key codes: expected '$expected', got '$got'"

# --- Mouse on the graphics screen: a move, the left and the right button ------------------------
xdotool key g
waitForLine "$log" '^key 103$' || fail "the key g did not arrive"
read -r width height < <(xdotool getwindowgeometry "$window" |
    sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
xdotool mousemove --window "$window" 200 150
if [ "$width" = 640 ] && [ "$height" = 480 ]; then
    moved='^mouse 0 200 150$'   # a window of exactly the screen's size maps one to one
else
    moved='^mouse 0 [0-9]+ [0-9]+$'
fi
waitForLine "$log" "$moved" || fail "the move to window point 200,150 was not logged as $moved"
xdotool click 1
waitForLine "$log" '^mouse 1 ' || fail "the left button was not logged"
xdotool click 3
waitForLine "$log" '^mouse 2 ' || fail "the right button was not logged"
read -r _ _ column row < <(grep '^mouse 1 ' "$log" | tail -n1)
[ "$column" -ge 0 ] && [ "$column" -le 639 ] && [ "$row" -ge 0 ] && [ "$row" -le 479 ] ||
    fail "mouse position $column,$row is outside 640x480"

# A quick drag: the press and the first move arrive together, yet the press is seen where it
# happened, so a rectangle starts at the point where the button went down.
xdotool mousemove --window "$window" 300 200
waitForLine "$log" '^mouse 0 ' || fail "the move before the drag was not logged"
sleep 0.3
mark=$(wc -l <"$log")
xdotool mousedown 1 mousemove_relative 40 30 mouseup 1
sleep 0.5
read -r _ _ pressColumn pressRow < <(head -n "$mark" "$log" | grep '^mouse 0 ' | tail -n1)
read -r _ _ dragColumn dragRow < <(tail -n +"$((mark + 1))" "$log" | grep '^mouse 1 ' | head -n1)
[ -n "${dragColumn:-}" ] || fail "the quick drag's press was not logged"
[ "$dragColumn,$dragRow" = "$pressColumn,$pressRow" ] ||
    fail "the quick drag's press was seen at $dragColumn,$dragRow, not where it happened ($pressColumn,$pressRow)"

# --- Idle: left waiting for a key, the probe busy-polls but should sleep ------------------------
ticksPerSecond=$(getconf CLK_TCK)
before=$(cpuTicks "$programPid")
sleep 3
after=$(cpuTicks "$programPid")
percent=$(( (after - before) * 100 * 100 / ticksPerSecond / 300 ))
echo "input_test: idle probe used ${percent}% of a core over 3 s"
[ "$percent" -le 20 ] || fail "idle probe used ${percent}% of a core (at most 20% allowed)"

xdotool key Escape
waitForProbe
[ "$probeCode" = 0 ] || fail "Esc: the probe ended with $probeCode, expected 0"
grep -q '^exit 0$' "$log" || fail "Esc: the probe did not log its end"

# --- Ctrl+C, and SDL's quit event (here from SIGTERM: a background job ignores SIGINT), end the
# probe with the Ctrl-Break exit -------------------------------------------------------------------
log=$work/ctrl-c.log
startProbe "$log"
xdotool key ctrl+c
waitForProbe
[ "$probeCode" = 255 ] || fail "Ctrl+C: the probe ended with $probeCode, expected 255"

log=$work/sigterm.log
startProbe "$log"
kill -TERM "$programPid"
waitForProbe
[ "$probeCode" = 255 ] || fail "SIGTERM: the probe ended with $probeCode, expected 255"

echo "input_test: passed"
