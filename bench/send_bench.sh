#!/usr/bin/env bash
# send_bench.sh BUILD_DIR — how long `pcx2grob --send` takes to put a 131x64 monochrome object on
# a calculator at 9600 bps: through a line paced at 960 bytes a second each way (bench/
# paced_line.py) to the HP 48 stand-in of the tests, in either form by Kermit and the binary form
# by XModem. Prints Markdown table rows (measure, figure, goal); asserts nothing.
set -u

build=$(cd "${1:?usage: bench/send_bench.sh BUILD_DIR}" && pwd) || exit 1
here=$(cd "$(dirname "$0")" && pwd)
converter=$build/pcx2grob
sample=$build/samples/sample.pcx
standIn=$here/../tests/transfer/hp48_standin.py

for needed in "$converter" "$sample"; do
    [ -e "$needed" ] || { echo "send_bench: $needed is missing (build first)" >&2; exit 1; }
done
for tool in kermit sx python3; do
    command -v "$tool" >/dev/null || { echo "send_bench: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/picgrob-send-bench-XXXXXX")
relay=""
receiver=""
cleanUp() {
    for pid in $receiver $relay; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanUp EXIT

"$converter" --frame 0,0 -o "$work/ascii.hp" "$sample" || exit 1
"$converter" --frame 0,0 --binary -o "$work/binary.hp" "$sample" || exit 1

# Seconds for one send of $2 (a GROB file) by protocol $1 through the paced line, or "failed".
sendTime() {
    local protocol=$1 object=$2
    rm -rf "$work/in" "$work/port" "$work/far"
    mkdir "$work/in"
    timeout 60 python3 "$here/paced_line.py" "$work/port" "$work/far" 960 &
    relay=$!
    for _ in $(seq 100); do [ -e "$work/far" ] && break; sleep 0.05; done
    local received
    if [ "$protocol" = kermit ]; then
        timeout 60 python3 "$standIn" kermit "$work/far" "$work/in" &
        received=$work/in/object
    else
        timeout 60 python3 "$standIn" xmodem "$work/far" "$work/in/object" &
        received=$work/in/object
    fi
    receiver=$!
    local start end
    start=$(date +%s%N)
    timeout 60 "$converter" --send "$work/port" --protocol "$protocol" --as object "$object" 2>"$work/errors"
    local code=$?
    end=$(date +%s%N)
    wait "$receiver" 2>/dev/null
    receiver=""
    kill "$relay" 2>/dev/null
    wait "$relay" 2>/dev/null
    relay=""
    local expected=$object
    if [ "$protocol" = xmodem ]; then
        # XModem's last block is padded with 0x1A up to 128 bytes.
        python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.stdout.buffer.write(d + b"\x1a" * (-len(d) % 128))' \
            "$object" >"$work/expected"
        expected=$work/expected
    fi
    if [ $code -ne 0 ] || ! cmp -s "$expected" "$received"; then
        echo "failed ($(head -c 200 "$work/errors"))"
        return
    fi
    awk -v ns=$((end - start)) 'BEGIN { printf "%.2f s", ns / 1e9 }'
}

row() { printf '| %s | %s | %s |\n' "$1" "$2" "$3"; }

asciiSize=$(stat -c %s "$work/ascii.hp")
binarySize=$(stat -c %s "$work/binary.hp")
row "send a 131×64 monochrome object, ASCII form ($asciiSize bytes), by Kermit at 9600 bps (line paced at 960 bytes/s)" \
    "$(sendTime kermit "$work/ascii.hp")" "under 5 s"
row "the same, binary form ($binarySize bytes), by Kermit" "$(sendTime kermit "$work/binary.hp")" "under 5 s"
row "the same, binary form, by XModem" "$(sendTime xmodem "$work/binary.hp")" "under 5 s"
