#!/usr/bin/env bash
# Shows the hardening of a built program and fails where any of it is missing.
#   check-hardening.sh PROGRAM [COMPILE_COMMANDS.json OBJECT-DIR...]
# With a compile database, also checks that every object of the given target folders (such as
# app/CMakeFiles/tovel.dir) was compiled with _FORTIFY_SOURCE=2 and -fstack-clash-protection:
# hardening-check can only see fortification where a call's buffer size is known at compile
# time, and stack clash probes only in functions with frames larger than a page, and this
# program may hold neither however it was compiled.
set -euo pipefail

program=$1
shift

hardening-check --verbose --nofortify "$program"

[ $# -eq 0 ] && exit 0
compile_db=$1
shift
for object_dir in "$@"; do
    commands=$(grep -F "\"command\":" "$compile_db" | grep -F -- "-o $object_dir/" || true)
    if [ -z "$commands" ]; then
        echo "No object of $object_dir in $compile_db" >&2
        exit 1
    fi
    for flag in -D_FORTIFY_SOURCE=2 -fstack-clash-protection; do
        missing=$(grep -v -F -- "$flag" <<<"$commands" || true)
        if [ -n "$missing" ]; then
            echo "Compiled without $flag:" >&2
            echo "$missing" >&2
            exit 1
        fi
        echo " $flag: yes, on all $(wc -l <<<"$commands") objects of $object_dir"
    done
done
