#!/usr/bin/env bash
# Checks every shell script of the project with shellcheck, following the files they source: the
# files git tracks that end in .sh or begin with a shell's #! line.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v shellcheck >/dev/null ||
    { echo "check-shell: shellcheck is not installed (scripts/install-deps.sh)" >&2; exit 1; }
scripts=()
while IFS= read -r file; do
    case $file in
        *.sh) scripts+=("$file") ;;
        *) [ -f "$file" ] && head -n1 "$file" | grep -Eq '^#!.*[/ ](ba)?sh$' && scripts+=("$file") ;;
    esac
done < <(git ls-files)
shellcheck -x "${scripts[@]}"
echo "Shell scripts: all ${#scripts[@]} pass shellcheck"
