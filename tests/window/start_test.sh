#!/usr/bin/env bash
# start_test.sh BUILD_DIR [SERVERS AT_ONCE WAVES] — the real picgrob-en starts every time. An X
# server resets whenever its last client leaves and drops a connection set up meanwhile: a display
# that drops the program's first connection, and one that comes up only after the program started,
# must both show its window; so must many starts at once under several Xvfb servers while
# short-lived clients come and go. A start with no display to use says why on standard error and
# ends with exit code 69, never a silent 1. KEEP_WORK=1 keeps the work folder for a look afterwards.
set -u

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/xvfb-lib.sh
. "$here/xvfb-lib.sh"
UseBuild "${1:?usage: start_test.sh BUILD_DIR [SERVERS AT_ONCE WAVES]}" program
servers=${2:-3}
atOnce=${3:-6}
waves=${4:-6}

command -v Xvfb >/dev/null || fail "Xvfb is not installed"
command -v xdotool >/dev/null || fail "xdotool is not installed"
command -v socat >/dev/null || fail "socat is not installed"

NoWindowExitCode=69
# A bound for a loaded machine: a window shows within a second on a quiet one.
windowWaitSeconds=60

serverPids=()
churnPids=()
programPids=()
proxyPids=()
proxyFiles=()
stopAll() {
    kill "${churnPids[@]}" "${programPids[@]}" "${proxyPids[@]}" "${serverPids[@]}" 2>/dev/null
    rm -f "${proxyFiles[@]}"
    cleanup
}
trap stopAll EXIT

now() { date +%s%N; }

# --- The servers (left to reset as X servers do) ----------------------------------------------
displays=()
for s in $(seq "$servers"); do
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display$s" 2>"$work/xvfb$s.err" &
    serverPids+=($!)
done
for s in $(seq "$servers"); do
    for _ in $(seq 100); do
        [ -s "$work/display$s" ] && break
        sleep 0.1
    done
    [ -s "$work/display$s" ] || fail "Xvfb $s did not start"
    displays+=(":$(head -n1 "$work/display$s")")
done
# The window of process $2 on display $1, or nothing. A search can die on a window that vanishes
# while it walks the tree (another client's), so it is asked again by the caller.
windowOf() { DISPLAY=$1 xdotool search --pid "$2" 2>/dev/null | head -n1; }

# Claims a display number, from $1 (900 unless told) on, that no server uses: its lock file,
# made only if none is there (so that another script or an Xvfb starting meanwhile cannot take the
# same number), keeps Xvfb servers and other runs of this script off it until the end. Sets
# claimed.
claimDisplay() {
    local n=${1:-900}
    until [ ! -e "/tmp/.X11-unix/X$n" ] &&
        (set -C && printf '%10d\n' "$$" >"/tmp/.X$n-lock") 2>/dev/null; do
        n=$((n + 1))
    done
    proxyFiles+=("/tmp/.X$n-lock")
    claimed=$n
}

# Sets up display :$frontNumber in front of the first Xvfb: after DELAY seconds it listens; when
# DROP is "drop" it closes its first connection at once, as a resetting server does; then it
# passes every connection on.
frontDisplay() {
    local delay=$1 drop=$2 socket real
    claimDisplay "${3:-900}"
    frontNumber=$claimed
    socket=/tmp/.X11-unix/X$frontNumber
    real=/tmp/.X11-unix/X${displays[0]#:}
    proxyFiles+=("$socket")
    (
        sleep "$delay"
        [ "$drop" = drop ] && socat UNIX-LISTEN:"$socket",unlink-early SYSTEM:true 2>/dev/null
        exec socat UNIX-LISTEN:"$socket",fork,unlink-early UNIX-CONNECT:"$real" 2>/dev/null
    ) >/dev/null &
    proxyPids+=($!)
}

# Starts the program on display $2 in folder $work/$1; it must show its window within the wait,
# then end with 255 on SIGTERM, saying nothing. Sets shownMs: how long the window took.
startsAndShows() {
    local name=$1 display=$2 pid window="" startedAt code=0
    mkdir "$work/$name"
    startedAt=$(now)
    (cd "$work/$name" && DISPLAY=$display exec "$program") >"$work/$name.out" 2>"$work/$name.err" &
    pid=$!
    programPids=("$pid")
    for _ in $(seq $((windowWaitSeconds * 10))); do
        window=$(windowOf "$display" "$pid")
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    shownMs=$((($(now) - startedAt) / 1000000))
    if [ -z "$window" ]; then
        kill -0 "$pid" 2>/dev/null && kill "$pid"
        wait "$pid" || code=$?
        fail "$name: no window on $display within $shownMs ms (exit code $code;" \
            "standard error: $(tr '\n' ' ' <"$work/$name.err"))"
    fi
    kill -TERM "$pid"
    wait "$pid" || code=$?
    programPids=()
    [ "$code" = 255 ] || fail "$name: ended with $code after SIGTERM, expected 255"
    [ -s "$work/$name.err" ] && fail "$name: wrote on standard error"
}

# --- A display that drops the first connection, and one that comes up late --------------------
frontDisplay 0 drop
# The program's first connection must reach the dropping listener: it starts once that listens.
for _ in $(seq 500); do
    [ -S "/tmp/.X11-unix/X$frontNumber" ] && break
    sleep 0.01
done
[ -S "/tmp/.X11-unix/X$frontNumber" ] || fail "the display in front of Xvfb did not come up"
startsAndShows dropped ":$frontNumber"
echo "start_test: a display that dropped the first connection showed the window after $shownMs ms"
frontDisplay 0.5 pass $((frontNumber + 1))
startsAndShows late ":$frontNumber"
echo "start_test: a display that came up 0.5 s after the start showed the window after" \
    "$shownMs ms"

# --- Waves of starts at once, on each server a client that connects and leaves again and again --
# Each time that client leaves, the server resets and drops a connection being set up meanwhile.
# Only here: under load those resets could take every one of the seven tries of a single start
# above, whose own faults (a dropped first connection, a late display) are what it tests.
for display in "${displays[@]}"; do
    (while :; do DISPLAY=$display xdotool getmouselocation >/dev/null 2>&1; done) &
    churnPids+=($!)
done
begin=$(now)
slowestMs=0
starts=0
for wave in $(seq "$waves"); do
    programPids=()
    names=()
    places=()
    startedAt=$(now)
    for s in $(seq "$servers"); do
        for k in $(seq "$atOnce"); do
            name=wave$wave-server$s-$k
            mkdir "$work/$name"
            (cd "$work/$name" && DISPLAY=${displays[s - 1]} exec "$program") \
                >"$work/$name.out" 2>"$work/$name.err" &
            programPids+=($!)
            names+=("$name")
            places+=("${displays[s - 1]}")
            starts=$((starts + 1))
        done
    done
    deadline=$((startedAt + windowWaitSeconds * 1000000000))
    for i in "${!programPids[@]}"; do
        pid=${programPids[i]}
        window=""
        while [ -z "$window" ] && [ "$(now)" -lt "$deadline" ]; do
            window=$(windowOf "${places[i]}" "$pid")
            [ -n "$window" ] && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        if [ -z "$window" ]; then
            code=running
            kill -0 "$pid" 2>/dev/null || { code=0; wait "$pid" || code=$?; }
            fail "${names[i]} on ${places[i]}: no window within ${windowWaitSeconds} s" \
                "(exit code: $code; standard error: $(tr '\n' ' ' <"$work/${names[i]}.err"))"
        fi
        ms=$((($(now) - startedAt) / 1000000))
        [ "$ms" -gt "$slowestMs" ] && slowestMs=$ms
    done
    # SIGTERM is SDL's quit event: each program ends the Ctrl-Break way, saying nothing.
    kill -TERM "${programPids[@]}"
    for i in "${!programPids[@]}"; do
        code=0
        wait "${programPids[i]}" || code=$?
        [ "$code" = 255 ] || fail "${names[i]}: ended with $code after SIGTERM, expected 255"
        [ -s "$work/${names[i]}.err" ] && fail "${names[i]}: wrote on standard error"
    done
    programPids=()
done
seconds=$((($(now) - begin) / 1000000000))
echo "start_test: $starts starts, $atOnce at once on each of $servers Xvfb servers with clients" \
    "coming and going, $waves waves: every window shown, the slowest after $slowestMs ms;" \
    "$seconds s in all"

# --- No display to use: said at once, or after the retries, with its own exit code -------------
code=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$program" >"$work/unset.out" \
    2>"$work/unset.err" </dev/null || code=$?
[ "$code" = "$NoWindowExitCode" ] || fail "DISPLAY unset: exit code $code, expected 69"
grep -q 'DISPLAY is not set' "$work/unset.err" || fail "DISPLAY unset: no message saying so"

claimDisplay
unused=$claimed
code=0
startedAt=$(now)
DISPLAY=:$unused timeout 30 "$program" >"$work/absent.out" 2>"$work/absent.err" </dev/null ||
    code=$?
ms=$((($(now) - startedAt) / 1000000))
[ "$code" = "$NoWindowExitCode" ] || fail "display :$unused absent: exit code $code, expected 69"
grep -q "cannot open a window on the display :$unused" "$work/absent.err" ||
    fail "display :$unused absent: no message naming it"
echo "start_test: with no display the program said so at once; with an absent one after" \
    "$ms ms of retries: $(cat "$work/absent.err")"
echo "start_test: passed"
