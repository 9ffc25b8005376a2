#!/bin/sh
# picgrob — starts the window program in the user's language (picgrob-fr in a French locale,
# picgrob-en otherwise) in the user's Pictures folder, or the home folder when there is none.
# The desktop entry runs it; the programs themselves take no arguments.
set -u

if [ "$#" -ne 0 ]; then
    echo "usage: picgrob (no arguments: it starts picgrob-en or picgrob-fr)" >&2
    exit 2
fi

# The first language of the locale the messages follow: LANGUAGE's list, then LC_ALL,
# LC_MESSAGES, LANG (LANGUAGE counts only with a locale other than C or POSIX).
locale=${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}
language=$locale
case $locale in
    "" | C | C.* | POSIX) ;;
    *) [ -n "${LANGUAGE:-}" ] && language=${LANGUAGE%%:*} ;;
esac
case $language in
    fr | fr_* | fr.* | fr@*) program=picgrob-fr ;;
    *) program=picgrob-en ;;
esac

# Pictures folder: xdg-user-dir says it (it gives the home folder itself when none is set).
folder=
if command -v xdg-user-dir >/dev/null 2>&1; then
    folder=$(xdg-user-dir PICTURES 2>/dev/null) || folder=
fi
if [ -z "$folder" ] || [ ! -d "$folder" ]; then
    folder=${HOME:-/}
fi
cd "$folder" || exit 1

# The programs installed beside this script, else the ones on the PATH.
here=$(dirname -- "$(readlink -f -- "$0")")
if [ -x "$here/$program" ]; then
    exec "$here/$program"
fi
exec "$program"
