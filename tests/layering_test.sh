#!/usr/bin/env bash
# The layering rule as a test: the program's folders reach the machine only through its public
# headers, and SDL stays in the window front end. Usage: layering_test.sh [SOURCE_DIR]
set -uo pipefail
cd "${1:-$(dirname "$0")/..}" || exit 1

failures=0
report() {
    echo "layering: $1"
    failures=$((failures + 1))
}

# Platform headers each folder may include.
declare -A allowed=(
    [main]="platform/ScreenServices.h"
    [picture]="platform/ScreenServices.h"
    [mouse]="platform/ScreenServices.h"
    [tools]="platform/ScreenServices.h platform/Batch.h platform/screen/PngWriter.h"
)

for folder in main picture mouse tools; do
    while IFS=: read -r file line include; do
        header=$(sed -n 's/.*#include *"\(platform\/[^"]*\)".*/\1/p' <<<"$include")
        case " ${allowed[$folder]} " in
            *" $header "*) ;;
            *) report "$file:$line includes $header (allowed: ${allowed[$folder]})" ;;
        esac
    done < <(grep -rn --include='*.cpp' --include='*.h' '#include *"platform/' "$folder")
    [ "$folder" = tools ] && continue
    while IFS= read -r hit; do
        report "$hit: the program's folders do not use std::filesystem"
    done < <(grep -rn --include='*.cpp' --include='*.h' '#include *<filesystem>' "$folder")
done

# SDL only in the window front end.
while IFS= read -r hit; do
    report "$hit: SDL belongs in platform/frontend/"
done < <(grep -rn --include='*.cpp' --include='*.h' -E '#include *[<"]SDL' \
    main picture mouse platform tools app tests fuzz samples bench 2>/dev/null |
    grep -v '^platform/frontend/')

# The emulated PC knows nothing of the program or of its front ends.
while IFS= read -r hit; do
    report "$hit: the machine does not include the program or a front end"
done < <(grep -rn --include='*.cpp' --include='*.h' -E '#include *"(main|picture|mouse|tools|platform/frontend)/' \
    platform 2>/dev/null | grep -v '^platform/frontend/')

# The GROB room is plain host code: it includes only its own headers.
while IFS= read -r hit; do
    report "$hit: grob/ includes only grob/ headers"
done < <(grep -rn --include='*.cpp' --include='*.h' -E '#include *"' grob 2>/dev/null |
    grep -v -E '#include *"grob/')

if [ "$failures" -ne 0 ]; then
    echo "layering: $failures forbidden include(s)"
    exit 1
fi
echo "layering: all includes follow the layers"
