#!/usr/bin/env bash
# Runs the pcx2grob of an older commit and the one of this work tree side by side over every
# fixture, the sample pictures and the pictures the tests' helpers make, under a broad set of
# option sets, and compares what each run gives: the objects and previews it wrote, its standard
# output, its messages and its exit code. Prints the counts of cases and of differences (the first
# differences shown in full); exits 1 when any differs.
#   scripts/compare-builds.sh OLD_COMMIT [BUILD_DIR]
# OLD_COMMIT is built in a temporary git worktree under /tmp; BUILD_DIR (default build) is this
# tree's build folder, brought up to date. COMPARE_JOBS (default 4) runs that many cases at once;
# COMPARE_LIST=FILE writes every case that differs to FILE, one a line: what differs, a tab, the
# command line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
old=${1:?usage: scripts/compare-builds.sh OLD_COMMIT [BUILD_DIR]}
build=$(realpath -m "${2:-$root/build}")
jobs=${COMPARE_JOBS:-4}
oldCommit=$(git -C "$root" rev-parse --verify "$old^{commit}")

work=$(mktemp -d /tmp/compare-builds.XXXXXX)
oldTree=$work/old-tree
cleanup() {
    git -C "$root" worktree remove --force "$oldTree" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

echo "compare-builds: building pcx2grob of ${oldCommit:0:12} in $oldTree" >&2
git -C "$root" worktree add --detach "$oldTree" "$oldCommit" >/dev/null 2>&1
nice -n 5 cmake -S "$oldTree" -B "$oldTree/build" >/dev/null
nice -n 5 cmake --build "$oldTree/build" -j5 --target pcx2grob >/dev/null
echo "compare-builds: building pcx2grob of this tree in $build" >&2
[ -f "$build/CMakeCache.txt" ] || nice -n 5 cmake -S "$root" -B "$build" >/dev/null
nice -n 5 cmake --build "$build" -j5 --target pcx2grob make_case_pictures samples >/dev/null

# The pictures, each under a name of its own: the fixtures, the samples, the helpers' pictures.
pictures=$work/pic
mkdir -p "$pictures"
while IFS= read -r file; do
    folder=$(basename "$(dirname "$file")")
    cp "$file" "$pictures/$folder-$(basename "$file")"
done < <(find "$root/tests/fixtures" -type f ! -name '*.sh' ! -name '*.py' ! -name '*.md' | sort)
cp "$build/samples/sample.pcx" "$build/samples/photo.png" "$pictures/"
"$build/tests/make_case_pictures" "$pictures"

# The option sets run on every picture: %P is the picture; "<%P" gives it on standard input.
optionSets=(
    "-o out/a.HP %P"
    "--grey -o - %P"
    "--binary -o out/a.HP %P"
    "--grey --binary -o - %P"
    "--area 3,2,40,20 -o - %P"
    "--frame 1,1 --grey -o - %P"
    "--area 100,50,131,64 --invert -o - %P"
    "--area 0,0,5000,20 --binary -o - %P"
    "--fit 131x64 -o - %P"
    "--fit 131x64 --grey --binary -o out/a.HP %P"
    "--fit 40x20 --dither -o - %P"
    "--fit 131x64 --dither=floyd-steinberg --grey -o - %P"
    "--fit 64x64 --dither=atkinson --invert --binary -o - %P"
    "--area 2,1,30,12 --fit 12x6 -o - %P"
    "--dither=floyd-steinberg -o - %P"
    "--tone brightness --threshold 90 -o - %P"
    "--tone index --grey -o - %P"
    "--dither=bayer --grey -o - %P"
    "--preview out/p.png -o out/a.HP %P"
    "--preview out/p.png --scale 1 --grey --no-output %P"
    "--fit 131x64 --preview out/p.png --scale 2 -o - %P"
    "--partial -o - %P"
    "--partial --fit 131x64 --grey -o - %P"
    "--partial --binary --grey --tone index -o - %P"
    "--output-dir out %P"
    "--quiet --area 900,900,10,10 -o - %P"
    "%P"
    "- <%P"
    "--grey -o - - <%P"
    "--output-dir out %P %P"
    "--no-output %P"
)
# Runs over many pictures, and command lines refused before any picture is read.
batches=(
    "--output-dir out ALL"
    "--grey --fit 131x64 --output-dir out ALL"
    "--quiet --binary --output-dir out ALL"
)
lines=(
    ""
    "--help"
    "--version"
    "--list-options"
    "--area 1,2 pic/sample.pcx"
    "--scale 0 --preview out/p.png pic/sample.pcx"
    "--fit 0x3 pic/sample.pcx"
    "--tone colour pic/sample.pcx"
    "--threshold 300 pic/sample.pcx"
    "-o out/a.HP pic/sample.pcx pic/photo.png"
    "--preview out/p.png pic/sample.pcx pic/photo.png"
    "--preview out/a.HP -o out/a.HP pic/sample.pcx"
    "--output-dir out/none pic/sample.pcx"
    "--output-dir pic/sample.pcx pic/sample.pcx"
    "--output out/a.HP --no-output pic/sample.pcx"
    "--as X pic/sample.pcx"
    "-o out/a.HP pic/missing.pcx"
    "-o out/a.HP pic"
    "-o out pic/sample.pcx"
    "-o - - -"
    "-o pic/sample.pcx pic/sample.pcx"
    "--frame 1,1 --area 0,0,2,2 pic/sample.pcx"
    "--unknown pic/sample.pcx"
    "--send pic/none --no-output pic/sample.pcx"
    "--send pic/none -o - pic/sample.pcx"
    "--send /dev/null --protocol xmodem --no-output pic/sample.pcx"
    "--send pic/none --no-output - <pic/sample.pcx"
    "--send pic/none --server --no-output pic/sample.pcx pic/photo.png pic/sample.pcx"
    "--send pic/none pic/grob-text-131x64.hp"
    "--send pic/none --protocol xmodem pic/grob-text-131x128.hp"
)

cases=$work/cases
: >"$cases"
n=0
addCase() { # ARGS...: one case, its number and its command line
    n=$((n + 1))
    printf '%s\t%s\n' "$n" "$1" >>"$cases"
}
for picture in "$pictures"/*; do
    name=pic/$(basename "$picture")
    for set in "${optionSets[@]}"; do
        addCase "${set//%P/$name}"
    done
done
for set in "${batches[@]}"; do
    for folder in formats pcx png pcx- bad- drawn- grob-; do
        all=$(cd "$work" && find pic -name "$folder*" | sort | tr '\n' ' ')
        addCase "${set//ALL/$all}"
    done
done
for line in "${lines[@]}"; do addCase "$line"; done

# One case with one build: in a folder of its own beside the pictures (the same relative names
# for both builds), its exit code, standard output, messages and the files it wrote, each
# recorded by its digest but the messages, kept whole.
runCase() { # BUILD_NAME PROGRAM NUMBER LINE
    local side=$1 program=$2 number=$3 line=$4
    local dir=$work/run/$side/$number
    mkdir -p "$dir/out"
    ln -s ../../../pic "$dir/pic"
    local input=/dev/null
    if [[ $line == *"<"* ]]; then
        input=$dir/${line##*<}
        line=${line%%<*}
    fi
    local code=0
    # shellcheck disable=SC2086 # the option sets are split into words on purpose
    (cd "$dir" && exec timeout 60 "$program" $line <"$input" >"$dir/stdout" 2>"$dir/stderr") ||
        code=$?
    local result=$work/result/$side/$number
    mkdir -p "$result"
    echo "$code" >"$result/code"
    sha256sum <"$dir/stdout" >"$result/stdout"
    cp "$dir/stderr" "$result/stderr"
    (cd "$dir" && find . -path ./pic -prune -o -type f ! -name stdout ! -name stderr -print |
        sort | while IFS= read -r file; do
            printf '%s %s\n' "$(sha256sum <"$file" | cut -c1-64)" "$file"
        done) >"$result/files"
    grep -v '\.png$' "$result/files" >"$result/objects" || true
    grep '\.png$' "$result/files" >"$result/previews" || true
    rm "$result/files"
    rm -rf "$dir"
}
export -f runCase
export work
echo "compare-builds: $n cases, each run by both builds" >&2
while IFS=$'\t' read -r number line; do
    printf '%s\0%s\0%s\0%s\0' old "$oldTree/build/pcx2grob" "$number" "$line"
    printf '%s\0%s\0%s\0%s\0' new "$build/pcx2grob" "$number" "$line"
done <"$cases" | xargs -0 -n4 -P "$jobs" bash -c 'runCase "$@"' runCase

# The differences, by what differs: the whole record of each build compared at once.
declare -A count=([code]=0 [stdout]=0 [stderr]=0 [objects]=0 [previews]=0 [missing]=0)
declare -A differs=()
while IFS= read -r line; do
    if [[ $line == "Files "* ]]; then # Files OLD/N/PART and NEW/N/PART differ
        oldFile=${line#Files }
        oldFile=${oldFile%% and *}
        part=${oldFile##*/}
        number=${oldFile%/*}
        number=${number##*/}
    else # Only in FOLDER: ENTRY: a record one build did not make
        part=missing
        folder=${line#Only in }
        folder=${folder%%: *}
        number=${line##*: }
        [[ $folder == */result/old || $folder == */result/new ]] || number=${folder##*/}
    fi
    count[$part]=$((${count[$part]} + 1))
    differs[$number]+=" $part"
done < <(diff -rq "$work/result/old" "$work/result/new" || true)
if [ -n "${COMPARE_LIST:-}" ]; then
    while IFS=$'\t' read -r number line; do
        [ -z "${differs[$number]:-}" ] || printf '%s\t%s\n' "${differs[$number]# }" "$line"
    done <"$cases" >"$COMPARE_LIST"
fi
shown=0
while IFS=$'\t' read -r number line; do
    [ -n "${differs[$number]:-}" ] || continue
    shown=$((shown + 1))
    [ $shown -gt 10 ] && break
    echo "differs (${differs[$number]# }): pcx2grob ${line:0:300}"
    for part in ${differs[$number]}; do
        [ "$part" = missing ] && continue
        { diff "$work/result/old/$number/$part" "$work/result/new/$number/$part" || true; } |
            head -n 12 | sed 's/^/    /'
    done
done <"$cases"
echo "compare-builds: $n cases; ${#differs[@]} differ: objects ${count[objects]}," \
    "previews ${count[previews]}, standard output ${count[stdout]}, messages ${count[stderr]}," \
    "exit codes ${count[code]}, records missing ${count[missing]}"
[ ${#differs[@]} -eq 0 ]
