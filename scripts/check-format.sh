#!/usr/bin/env bash
# Checks that every C++ file of the project is formatted as .clang-format says; lists those that
# are not. Drawings and tables that keep their own layout are fenced with "clang-format off".
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format)
unformatted=()
while IFS= read -r file; do
    "$format" --style=file "$file" | cmp -s - "$file" || unformatted+=("$file")
done < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -name '*.cpp' -o -name '*.h')
if [ ${#unformatted[@]} -ne 0 ]; then
    echo "Not formatted (run: clang-format -i FILE):"
    printf '  %s\n' "${unformatted[@]}"
    exit 1
fi
echo "Formatting: all C++ files follow .clang-format"
