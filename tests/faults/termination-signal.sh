#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP sent to the real program. While the form, a message box over it or
# the chooser waits for the user, a signal ends the run as Cancel does: nothing is written, the
# status is 128 and the signal's number, and the runtime folder the run made without
# XDG_RUNTIME_DIR is gone. Sent after the program has taken the old file and reserved the room
# for the new one, before writing it (the program held there by strace), the signal waits until
# the file is closed: the file is complete and the status 0, or, with the write failing, status
# 2 and no message for a user who has gone.
#   form | box | chooser | writing | writing-fails
# Usage: termination-signal.sh CASE PROGRAM
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
signal_case=$1
program=$(realpath "$2")
source "$here/program-session.sh"
start_desktop

use_private_tmpdir

# Starts the program without XDG_RUNTIME_DIR, so that it makes its runtime folder in TMPDIR,
# and waits for the form. A shell starts a background command with SIGINT ignored, and an
# ignored signal stays ignored; the program gets it as a terminal's foreground job would.
FORM=""
start_without_runtime_folder() {
    start_program env -u XDG_RUNTIME_DIR --default-signal=INT "$program"
    FORM=$(wait_keyboard_window tovel) || fail "the form did not appear"
    PROGRAM_PID=$(xdotool getwindowpid "$FORM")
}

# Sends signal $1 to the program and checks that it ended with 128 + the signal's number and
# left the temporary folder as it was. $2 says what was on screen.
end_by_signal() {
    local signal=$1 label=$2 status
    kill -s "$signal" "$PROGRAM_PID"
    status=$(wait_exit) || fail "$label: the program did not end on SIG$signal"
    [ "$status" = $((128 + $(kill -l "$signal"))) ] ||
        fail "$label: exit status $status on SIG$signal, expected $((128 + $(kill -l "$signal")))"
    check_tmpdir_unchanged "$label: "
    echo "PASS: SIG$signal with the $label up ended the run with status $status, nothing left"
}

old_file_kept() { [ "$(cat "$TARGET")" = "old content" ]; }
# Without opening the file, which would wait for the held program's lease.
old_length_kept() { [ "$(stat -c %s "$TARGET")" = 12 ]; }

# The program stops itself once it has reserved the room for the new file, before writing it
# (strace injects SIGSTOP as the reservation returns); SIGTERM is sent while it is held, and
# then it is let go. $WORK/termed says the signal went while the program was held there, not
# after it had ended.
term_at_write() {
    (
        pid=$(held_run_pid "$WORK/trace") && old_length_kept && kill -TERM "$pid" &&
            touch "$WORK/termed" && kill -CONT "$pid"
    ) &
    HELPER_PIDS+=("$!")
}

TARGET="$FILES/plan.txt"
case "$signal_case" in
    form)
        for signal in TERM INT HUP; do
            start_without_runtime_folder
            end_by_signal "$signal" form
        done
        ;;
    box)
        # LEVEL (four tabs on) out of range: OK answers with a message box over the form.
        start_without_runtime_folder
        keys Tab Tab Tab Tab
        type_text 9
        keys Return
        wait_until 10 other_window tovel "$FORM" >/dev/null || fail "no message box came up"
        end_by_signal TERM "message box"
        ;;
    chooser)
        start_without_runtime_folder
        keys Tab space
        wait_window "Save As" >/dev/null || fail "the chooser did not appear"
        end_by_signal INT chooser
        ;;
    writing | writing-fails)
        printf 'old content\n' >"$TARGET"
        WRAP=(strace -f -qq -o "$WORK/trace" -P "$TARGET" -e trace=fallocate,write
              -e inject=fallocate:signal=SIGSTOP)
        [ "$signal_case" = writing ] || WRAP+=(-e inject=write:error=ENOSPC)
        AFTER_FORM_APPEARS=term_at_write
        run_program "$program" "$TARGET"
        [ -f "$WORK/termed" ] || fail "SIGTERM did not reach the program held at its write"
        [ "$BOXES" = 0 ] || fail "$BOXES message boxes came up, expected none"
        if [ "$signal_case" = writing ]; then
            [ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS, expected 0"
            expected_content 30 30 | cmp -s - "$TARGET" || fail "the file is not complete"
            echo "PASS: SIGTERM while writing waited; the file is complete, status 0"
        else
            # Nothing of the new content reached the file: the old one stays.
            [ "$EXIT_STATUS" = 2 ] || fail "exit status $EXIT_STATUS, expected 2"
            old_file_kept || fail "the old file changed: $(stat -c %s "$TARGET") bytes"
            echo "PASS: SIGTERM while a failing write waited; status 2, no message, old file kept"
        fi
        ;;
    *)
        fail "unknown case $signal_case"
        ;;
esac
