#!/usr/bin/env bash
# Another program opens the file at the moment the run takes its lease: the kernel signals the
# lease break to the run with SIGIO, whose default action would end it with the new file empty.
# The run stops itself just after it has taken the lease; a reader opens the file and waits
# for the lease to be given up, which the kernel shows as a lease being broken; then the run is
# let go. It must go on, write the complete map and say so.
# Usage: lease-break.sh PROBE
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
probe=$(realpath "$1")
source "$here/program-session.sh"

TARGET="$FILES/plan.txt"
# The second fcntl on the file is the lease (the first is the whole-file lock).
(
    set +e
    strace -f -qq -o "$WORK/trace" -P "$TARGET" -e trace=fcntl \
        -e inject=fcntl:signal=SIGSTOP:when=2 "$probe" "$TARGET" >"$WORK/said" 2>&1
    echo $? >"$WORK/status"
) &
HELPER_PIDS+=("$!")
run_pid=$(held_run_pid "$WORK/trace") || fail "the run did not stop after taking its lease"
grep -q 'F_SETLEASE' "$WORK/trace" || fail "the run stopped before its lease: $(cat "$WORK/trace")"

(
    timeout 20 cat "$TARGET" >/dev/null
    echo $? >"$WORK/reader-status"
) &
HELPER_PIDS+=("$!")
# The reader's open waits on the lease: /proc/locks marks the lease on the file as breaking.
inode=$(stat -c %i "$TARGET")
lease_breaking() { grep -E "LEASE +BREAKING .*:$inode " /proc/locks >/dev/null; }
wait_until 10 lease_breaking || fail "the reader's open did not break the lease: $(cat /proc/locks)"
kill -CONT "$run_pid"

wait_until 20 test -s "$WORK/status" || true
status=$(cat "$WORK/status" 2>/dev/null || echo none)
[ "$status" = 0 ] || fail "run status $status, said '$(cat "$WORK/said")'; expected 0"
wait_until 20 test -s "$WORK/reader-status" || fail "the reader never got the file"
[ "$(cat "$WORK/reader-status")" = 0 ] || fail "the reader could not open the file"
expected_content 30 30 | cmp -s - "$TARGET" || fail "the file is not the complete map"
echo "PASS: a lease broken by a reader neither ends the run nor spoils the file"
