#!/usr/bin/env bash
# Another program opens the file at the moment the run takes its lease: the kernel signals the
# lease break to the run with SIGIO, whose default action would end it with the new file empty.
# The run is held just after it has taken the lease (an injected delay) while a reader opens
# the file; it must go on, write the complete map and say so.
# Usage: lease-break.sh PROBE
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
probe=$(realpath "$1")
source "$here/program-session.sh"

TARGET="$FILES/plan.txt"
# The second fcntl on the file is the lease (the first is the whole-file lock).
(
    set +e
    strace -f -qq -o /dev/null -P "$TARGET" -e trace=fcntl \
        -e inject=fcntl:delay_exit=2000000:when=2 "$probe" "$TARGET" >"$WORK/said" 2>&1
    echo $? >"$WORK/status"
) &
HELPER_PIDS+=("$!")
wait_until 3 test -e "$TARGET" || fail "the run did not create the file"
sleep 0.5
timeout 10 cat "$TARGET" >/dev/null || fail "the reader could not open the file"
wait_until 10 test -s "$WORK/status" || true
status=$(cat "$WORK/status" 2>/dev/null || echo none)
[ "$status" = 0 ] || fail "run status $status, said '$(cat "$WORK/said")'; expected 0"
expected_content 30 30 | cmp -s - "$TARGET" || fail "the file is not the complete map"
echo "PASS: a lease broken by a reader neither ends the run nor spoils the file"
