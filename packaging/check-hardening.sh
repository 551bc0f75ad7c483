#!/usr/bin/env bash
# Shows the hardening of a built program and fails where any of it is missing.
#   check-hardening.sh PROGRAM [COMPILE_COMMANDS.json OBJECT-DIR...]
# With a compile database, also checks that every object of the given target folders (such as
# app/CMakeFiles/tovel.dir) was compiled with _FORTIFY_SOURCE=2: hardening-check can only see
# fortification where a call's buffer size is known at compile time, and this program copies
# into buffers of run-time size, so it may hold no fortified call however it was compiled.
set -euo pipefail

program=$1
shift

# Control-flow protection is not part of this project's hardening.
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
    unfortified=$(grep -v -F -- "-D_FORTIFY_SOURCE=2" <<<"$commands" || true)
    if [ -n "$unfortified" ]; then
        echo "Compiled without _FORTIFY_SOURCE=2:" >&2
        echo "$unfortified" >&2
        exit 1
    fi
    echo " Fortify Source flag: yes, on all $(wc -l <<<"$commands") objects of $object_dir"
done
