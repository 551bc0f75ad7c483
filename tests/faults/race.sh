#!/usr/bin/env bash
# Two runs save the same new file at once. Run A creates it and is held just before it locks
# the file (an injected delay); run B finds the file meanwhile. Whatever each run says must be
# true: the file exists, it holds the complete map of the run that said "written", and the
# other run said "File cannot Open!" without removing or touching that file.
#   lease:      both runs are the file's owner, so the lease tells B that A has the file open:
#               B is refused, A writes.
#   locks-only: B is another user, who may not take a lease, so the locks alone decide; B is
#               held with the file written and still locked, just before it closes it. A's
#               lock fails meanwhile, and A must leave B's file in place.
# Usage: race.sh lease|locks-only PROBE
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
variant=$1
probe=$(realpath "$2")
source "$here/program-session.sh"

readonly CANNOT_OPEN="File cannot Open!"
AS_A=()
AS_B=()
HOLD_B=()
case "$variant" in
    lease) ;;
    locks-only)
        HOLD_B=(strace -f -qq -o /dev/null -P "$FILES/plan.txt" -e trace=close
                -e inject=close:delay_enter=4000000)
        [ "$(id -u)" = 0 ] || { echo "SKIP: needs root to run as two users"; exit 77; }
        AS_A=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        AS_B=(setpriv --reuid=65533 --regid=65533 --clear-groups)
        chmod 755 "$WORK"
        chmod 777 "$FILES"
        ;;
    *) fail "unknown variant $variant" ;;
esac
TARGET="$FILES/plan.txt"
umask 000 # A's file must be writable by B as well

# Delays in microseconds: A waits 2 s before its lock, B (locks-only) 4 s before its close.
(
    set +e
    strace -f -qq -o /dev/null -P "$TARGET" -e trace=flock -e inject=flock:delay_enter=2000000 \
        "${AS_A[@]}" "$probe" "$TARGET" 40 40 >"$WORK/a-output" 2>&1
    echo $? >"$WORK/a-status"
) &
runner=$!
for i in $(seq 1 100); do
    [ ! -e "$TARGET" ] || break
    sleep 0.05
done
[ -e "$TARGET" ] || fail "run A did not create the file"
[ ! -s "$WORK/a-status" ] || fail "run A ended before run B started"

set +e
"${HOLD_B[@]}" "${AS_B[@]}" "$probe" "$TARGET" 50 50 >"$WORK/b-output" 2>&1
b_status=$?
set -e
wait "$runner"
a_status=$(cat "$WORK/a-status")
echo "  run A: status $a_status, said '$(cat "$WORK/a-output")'"
echo "  run B: status $b_status, said '$(cat "$WORK/b-output")'"

[ -f "$TARGET" ] || fail "the file is gone"
case "$variant" in
    lease) winner=a size=40 loser_status=$b_status loser=b ;;
    locks-only) winner=b size=50 loser_status=$a_status loser=a ;;
esac
winner_status=$a_status
[ "$winner" = a ] || winner_status=$b_status
[ "$winner_status" = 0 ] || fail "run $winner: status $winner_status, expected 0"
[ ! -s "$WORK/$winner-output" ] || fail "run $winner said '$(cat "$WORK/$winner-output")'"
[ "$loser_status" = 2 ] || fail "run $loser: status $loser_status, expected 2"
[ "$(cat "$WORK/$loser-output")" = "$CANNOT_OPEN" ] ||
    fail "run $loser said '$(cat "$WORK/$loser-output")', expected '$CANNOT_OPEN'"
expected_content "$size" "$size" >"$WORK/expected"
cmp -s "$WORK/expected" "$TARGET" || fail "the file is not run $winner's complete map"
echo "PASS: race ($variant): the file holds run $winner's complete map"
