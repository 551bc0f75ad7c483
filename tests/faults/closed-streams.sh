#!/usr/bin/env bash
# The program started with standard streams that are closed, or with a standard error whose
# reader has gone. A closed descriptor would be taken by the display connection, and the first
# diagnostic (here Qt's note on the missing XDG_RUNTIME_DIR) would go into it and hang the run;
# a pipe without a reader would end the run at that diagnostic. Each start must show the form,
# end with status 1 on Esc and leave the temporary folder as it was.
# Usage: closed-streams.sh PROGRAM
source "$(dirname "$0")/../support/x-session.sh"
program=$1
start_desktop

use_private_tmpdir

# A pipe whose only reader has gone: a FIFO opened for reading and writing gives a reader that
# lets the writing end open, and is then closed.
mkfifo "$WORK/pipe"
exec {reader}<>"$WORK/pipe"
exec {readerless}>"$WORK/pipe"
exec {reader}<&-

# Each start as a shell would make it: the redirections apply to the program alone.
starts=(
    "standard error closed|exec \"\$0\" 2>&-"
    "all three closed|exec \"\$0\" <&- >&- 2>&-"
    "standard error a pipe without reader|exec \"\$0\" 2>&$readerless"
)
for start in "${starts[@]}"; do
    label=${start%%|*}
    start_program env -u XDG_RUNTIME_DIR bash -c "${start#*|}" "$program"
    wait_keyboard_window tovel >/dev/null || fail "$label: the form did not appear"
    keys Escape
    status=$(wait_exit) || fail "$label: the program did not end after Esc"
    [ "$status" = 1 ] || fail "$label: exit status $status after Esc, expected 1"
    check_tmpdir_unchanged "$label: "
    echo "PASS: $label: the form came up and Esc ended the run with status 1"
done
