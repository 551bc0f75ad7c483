#!/usr/bin/env bash
# Without XDG_RUNTIME_DIR (su, sudo, cron, ssh -X) Qt makes a runtime folder "runtime-<user>" in
# the temporary folder; the run removes it again, so the temporary folder holds what it held
# before, whether the run ends by Cancel, after writing, or without a display.
source "$(dirname "$0")/../support/x-session.sh"
program=$1
start_desktop

use_private_tmpdir kept

run_without_runtime_folder() {
    start_program env -u XDG_RUNTIME_DIR "$@"
}

run_without_runtime_folder "$program"
wait_window tovel >/dev/null || fail "the form did not appear"
keys Escape
status=$(wait_exit) || fail "no exit"
[ "$status" = 1 ] || fail "exit status $status after Esc, expected 1"
check_tmpdir_unchanged
echo "PASS: Cancel left the temporary folder as it was"

run_without_runtime_folder "$program"
wait_window tovel >/dev/null || fail "the form did not appear"
type_text "$WORK/plan.txt"
keys Return
status=$(wait_exit) || fail "no exit"
[ "$status" = 0 ] || fail "exit status $status after OK, expected 0"
check_tmpdir_unchanged
echo "PASS: a written file left the temporary folder as it was"

run_without_runtime_folder DISPLAY=:9999 "$program"
status=$(wait_exit) || fail "no exit without a display"
[ "$status" = 1 ] || fail "exit status $status without a display, expected 1"
check_tmpdir_unchanged
echo "PASS: a run without a display left the temporary folder as it was"
