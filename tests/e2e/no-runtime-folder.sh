#!/usr/bin/env bash
# Without a usable XDG_RUNTIME_DIR (su, sudo, cron, ssh -X) Qt makes a runtime folder: the one
# XDG_RUNTIME_DIR names when that is missing, else "runtime-<user>" in the temporary folder. The
# run removes it again, so the temporary folder holds what it held before, however the run ends:
# by Cancel, after writing, without a display, by a signal, or with its display lost while the
# form, the help or "File cannot Open!" is up (the toolkit then ends the program itself).
source "$(dirname "$0")/../support/x-session.sh"
program=$(realpath "$1")
start_desktop

use_private_tmpdir kept

run_without_runtime_folder() {
    start_program env -u XDG_RUNTIME_DIR "$@"
}

# Ends the run as $1 says with the form up, and checks its status $2 and the temporary folder;
# LABEL names the case. Usage: check_end HOW STATUS [LABEL]
check_end() {
    local how=$1 expected=$2 label=${3:-$1} form status window
    form=$(wait_keyboard_window tovel) || fail "$how: the form did not appear"
    case "$how" in
        Cancel) keys Escape ;;
        SIGTERM) kill -TERM "$(xdotool getwindowpid "$form")" ;;
        "display lost with the form up") xdotool windowkill "$form" ;;
        "display lost with the help up")
            keys F1
            window=$(wait_window "tovel Help") || fail "$how: no help window"
            xdotool windowkill "$window"
            ;;
        "display lost with File cannot Open! up")
            type_text "$WORK/no-such-folder/plan.txt"
            keys Return
            window=$(wait_until 10 other_window tovel "$form") || fail "$how: no message"
            xdotool windowkill "$window"
            ;;
    esac
    status=$(wait_exit) || fail "$label: no exit"
    [ "$status" = "$expected" ] || fail "$label: exit status $status, expected $expected"
    check_tmpdir_unchanged "$label: "
    echo "PASS: $label left the temporary folder as it was"
}

for how in Cancel SIGTERM "display lost with the form up" "display lost with the help up"; do
    run_without_runtime_folder "$program"
    case "$how" in
        Cancel | "display lost"*) check_end "$how" 1 ;;
        SIGTERM) check_end "$how" 143 ;;
    esac
done
run_without_runtime_folder "$program"
check_end "display lost with File cannot Open! up" 2

run_without_runtime_folder "$program"
wait_keyboard_window tovel >/dev/null || fail "the form did not appear"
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

# XDG_RUNTIME_DIR naming a folder that is not there, by its full path and relative to the
# working folder: Qt makes that very folder.
start_program env XDG_RUNTIME_DIR="$TMPDIR/kept/runtime" "$program"
check_end Cancel 1 "a missing XDG_RUNTIME_DIR folder"
start_program bash -c 'cd "$1/kept" && exec env XDG_RUNTIME_DIR=runtime "$2"' - "$TMPDIR" "$program"
check_end Cancel 1 "a missing XDG_RUNTIME_DIR folder named relative to the working folder"
