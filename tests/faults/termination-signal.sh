#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP sent to the real program. While the form, a message box over it or
# the chooser waits for the user, a signal ends the run as Cancel does: nothing is written, the
# status is 128 and the signal's number, and the runtime folder the run made without
# XDG_RUNTIME_DIR is gone. Sent after the program has taken the old file and reserved the room
# for the new one, before writing it (the program held there by strace), the signal waits until
# the file is closed: the file is complete and the status 0, or, with the write failing, status
# 2 and no message for a user who has gone. With the display stopped (kill -STOP on the X
# server, as a frozen session or a stalled forwarded connection does), Qt waits inside its
# connection and the form's loop never runs: the signal ends the run all the same, with the
# same status and nothing left, while Qt is connecting at start-up, with the form up, and with
# the help up; with "File cannot Open!" up the status stays 2. Under a console platform (vkkhrdisplay, whose handler linuxfb and eglfs share),
# which takes SIGTERM and SIGINT for a handler of its own that would end the run with status 1,
# each still ends it with 128 + n (skipped where Qt has no such plugin).
#   form | box | chooser | writing | writing-fails | stalled-startup | stalled-form | stalled-help
#   | stalled-message | console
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

# The X server stopped, and let go again at the end whatever happens: a stopped server would
# not end on the clean-up's SIGTERM.
stop_display() {
    SESSION_CLEANUP=continue_display
    kill -STOP "$XVFB_PID"
}
continue_display() { kill -CONT "$XVFB_PID" 2>/dev/null || true; }

# Whether process $1 holds a socket: the program opens none before its display connection.
has_socket() { ls -l "/proc/$1/fd" 2>/dev/null | grep -q 'socket:'; }

# Whether process $1 catches SIGTSTP: the console platforms' handler does, the program does not.
catches_stop_key() {
    local caught
    caught=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null) || return 1
    [ -n "$caught" ] && (((0x$caught >> ($(kill -l TSTP) - 1)) & 1))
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
    stalled-startup)
        stop_display
        start_program env -u XDG_RUNTIME_DIR --default-signal=INT "$program"
        wait_until 10 pgrep -P "$PROGRAM_PID" >/dev/null || fail "the program did not start"
        PROGRAM_PID=$(pgrep -P "$PROGRAM_PID")
        wait_until 10 has_socket "$PROGRAM_PID" || fail "the program did not connect to the display"
        end_by_signal TERM "connection to a stopped display"
        ;;
    stalled-form)
        start_without_runtime_folder
        stop_display
        end_by_signal INT "form on a stopped display"
        ;;
    stalled-help)
        start_without_runtime_folder
        keys F1
        wait_window "tovel Help" >/dev/null || fail "the help did not appear"
        stop_display
        end_by_signal HUP "help on a stopped display"
        ;;
    stalled-message)
        start_without_runtime_folder
        type_text "$FILES/no-such-folder/plan.txt"
        keys Return
        wait_until 10 other_window tovel "$FORM" >/dev/null || fail "no message came up"
        stop_display
        kill -TERM "$PROGRAM_PID"
        status=$(wait_exit) || fail "the program did not end on SIGTERM with the message up"
        [ "$status" = 2 ] || fail "exit status $status on SIGTERM with the message up, expected 2"
        check_tmpdir_unchanged "message on a stopped display: "
        echo "PASS: SIGTERM with File cannot Open! up on a stopped display: status 2, nothing left"
        ;;
    console)
        [ -e "$(qtpaths6 --query QT_INSTALL_PLUGINS)/platforms/libqvkkhrdisplay.so" ] || exit 77
        for signal in TERM INT; do
            start_program env -u DISPLAY -u XDG_RUNTIME_DIR --default-signal=INT \
                QT_QPA_PLATFORM=vkkhrdisplay "$program"
            wait_until 10 pgrep -P "$PROGRAM_PID" >/dev/null || fail "the program did not start"
            PROGRAM_PID=$(pgrep -P "$PROGRAM_PID")
            wait_until 10 catches_stop_key "$PROGRAM_PID" ||
                fail "vkkhrdisplay: the console handler was not installed"
            end_by_signal "$signal" "vkkhrdisplay platform"
        done
        ;;
    writing | writing-fails)
        printf 'old content\n' >"$TARGET"
        WRAP=(strace -f -qq -o "$WORK/trace" -P "$TARGET" -e trace=fallocate,pwrite64
              -e inject=fallocate:signal=SIGSTOP)
        [ "$signal_case" = writing ] || WRAP+=(-e inject=pwrite64:error=ENOSPC)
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
