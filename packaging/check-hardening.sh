#!/usr/bin/env bash
# Shows the hardening of a built program and fails where any of it is missing.
#   check-hardening.sh PROGRAM [COMPILE_COMMANDS.json OBJECT-DIR...]
# With a compile database, also checks that every object of the given target folders (such as
# app/CMakeFiles/tovel.dir) was compiled with _FORTIFY_SOURCE=2, -fstack-clash-protection and
# -fcf-protection: hardening-check can only see fortification where a call's buffer size is
# known at compile time, and stack clash probes only in functions with frames larger than a
# page, and this program may hold neither however it was compiled. Control-flow protection is
# marked in a program only when every object linked into it is marked, and the C library's
# start files of Debian 12 (Scrt1.o, crti.o, crtn.o) are not, so there hardening-check cannot
# see it in any program; the objects are checked instead.
set -euo pipefail

program=$1
shift

hardening-check --verbose --nofortify --nocfprotection "$program"

[ $# -eq 0 ] && exit 0
compile_db=$1
shift
for object_dir in "$@"; do
    commands=$(grep -F "\"command\":" "$compile_db" | grep -F -- "-o $object_dir/" || true)
    if [ -z "$commands" ]; then
        echo "No object of $object_dir in $compile_db" >&2
        exit 1
    fi
    for flag in -D_FORTIFY_SOURCE=2 -fstack-clash-protection -fcf-protection; do
        missing=$(grep -v -F -- "$flag" <<<"$commands" || true)
        if [ -n "$missing" ]; then
            echo "Compiled without $flag:" >&2
            echo "$missing" >&2
            exit 1
        fi
        echo " $flag: yes, on all $(wc -l <<<"$commands") objects of $object_dir"
    done
    unmarked=$(find "$(dirname "$compile_db")/$object_dir" -name '*.o' -exec sh -c \
                   'readelf -n "$1" | grep -q "x86 feature: IBT, SHSTK" || echo "$1"' _ {} \;)
    if [ -n "$unmarked" ]; then
        echo "Objects without the control-flow protection mark:" >&2
        echo "$unmarked" >&2
        exit 1
    fi
    echo " Control flow integrity: yes, every object of $object_dir is marked IBT, SHSTK"
done
