#!/usr/bin/env bash
# A window destroyed by another program (a window manager's kill, xdotool windowclose) never
# leaves the program running without a window: the form ends as by Cancel (status 1), a check
# message as by its OK (the form stays open), and the "File cannot Open!" message ends the run
# with status 2.
source "$(dirname "$0")/../support/x-session.sh"
program=$1
start_desktop

# The message box over the form, once it is there.
message_box() { wait_until 5 other_window tovel "$1"; }

start_program "$program"
form=$(wait_window tovel) || fail "the form did not appear"
xdotool windowclose "$form"
status=$(wait_exit) || fail "the program went on without its form"
[ "$status" = 1 ] || fail "exit status $status after the form was destroyed, expected 1"
echo "PASS: a destroyed form ends the run as Cancel does"

start_program "$program"
form=$(wait_keyboard_window tovel) || fail "the form did not appear"
keys Tab Tab Tab Tab # LEVEL
type_text abc
keys Return
box=$(message_box "$form") || fail "no message box"
xdotool windowclose "$box"
wait_until 5 window_gone "$box" || fail "the message box is still there"
# The program hands the keyboard back to the form once it has dealt with the lost box: it is
# past that point, and the form is still there.
wait_until 5 has_focus "$form" || fail "the form did not get the keyboard back"
wait_until 5 has_windows tovel 1 || fail "the form is gone with its message box"
xdotool windowactivate --sync "$form" 2>/dev/null || xdotool windowfocus "$form"
keys Escape
status=$(wait_exit) || fail "the form took no keys after its message box was destroyed"
[ "$status" = 1 ] || fail "exit status $status, expected 1"
echo "PASS: a destroyed message box leaves the form open and usable"

start_program "$program"
form=$(wait_keyboard_window tovel) || fail "the form did not appear"
type_text "$WORK/no-such-folder/plan.txt"
keys Return
box=$(message_box "$form") || fail "no \"File cannot Open!\" message"
xdotool windowclose "$box"
status=$(wait_exit) || fail "the program went on without its message"
[ "$status" = 2 ] || fail "exit status $status after the message was destroyed, expected 2"
echo "PASS: a destroyed \"File cannot Open!\" message ends the run with 2"
