#!/usr/bin/env bash
# Two runs save the same new file at once. Run A creates it and is held just before it locks
# the file (it stops itself there, and the script sees it stopped); run B finds the file
# meanwhile. Whatever each run says must be true: the file exists, it holds the complete map of
# the run that said "written", and the other run said "File cannot Open!" without removing or
# touching that file.
#   lease:      both runs are the file's owner, so the lease tells B that A has the file open:
#               B is refused, A writes once B has ended.
#   locks-only: B is another user, who may not take a lease, so the locks alone decide; B is
#               held with the file written and still locked, just before it closes it. A is let
#               go meanwhile, its lock fails, and it must leave B's file in place.
# Usage: race.sh lease|locks-only PROBE
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
variant=$1
probe=$(realpath "$2")
source "$here/program-session.sh"
source "$here/../support/reachable-copy.sh"

readonly CANNOT_OPEN="File cannot Open!"
AS_A=()
AS_B=()
case "$variant" in
    lease) ;;
    locks-only)
        [ "$(id -u)" = 0 ] || { echo "SKIP: needs root to run as two users"; exit 77; }
        AS_A=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        AS_B=(setpriv --reuid=65533 --regid=65533 --clear-groups)
        chmod 755 "$WORK"
        chmod 777 "$FILES"
        probe=$(reachable_copy "$probe" "$WORK/bin")
        ;;
    *) fail "unknown variant $variant" ;;
esac
TARGET="$FILES/plan.txt"
umask 000 # A's file must be writable by B as well

# Runs the probe as run NAME (a or b), held after the system call CALL: its status lands in
# $WORK/NAME-status. Usage: start_held_run NAME CALL SIZE [COMMAND-PREFIX...]
start_held_run() {
    local name=$1 call=$2 size=$3
    shift 3
    (
        set +e
        strace -f -qq -o "$WORK/$name-trace" -P "$TARGET" -e trace="$call" \
            -e inject="$call":signal=SIGSTOP "$@" "$probe" "$TARGET" "$size" "$size" \
            >"$WORK/$name-output" 2>&1
        echo $? >"$WORK/$name-status"
    ) &
    HELPER_PIDS+=("$!")
}
ended() { test -s "$WORK/$1-status"; }

# A has created the file and stops after checking it, before its lock.
start_held_run a fstatfs 40 "${AS_A[@]}"
a_pid=$(held_run_pid "$WORK/a-trace") || fail "run A did not create the file and stop"
[ -e "$TARGET" ] || fail "run A stopped before it created the file"

case "$variant" in
    lease)
        set +e
        "${AS_B[@]}" "$probe" "$TARGET" 50 50 >"$WORK/b-output" 2>&1
        echo $? >"$WORK/b-status"
        set -e
        kill -CONT "$a_pid"
        ;;
    locks-only)
        # B writes the file and stops after syncing it, still holding its lock.
        start_held_run b fsync 50 "${AS_B[@]}"
        b_pid=$(held_run_pid "$WORK/b-trace") || fail "run B did not reach its close"
        kill -CONT "$a_pid"
        wait_until 20 ended a || fail "run A did not end"
        kill -CONT "$b_pid"
        ;;
esac
wait_until 20 ended a || fail "run A did not end"
wait_until 20 ended b || fail "run B did not end"
b_status=$(cat "$WORK/b-status")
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
