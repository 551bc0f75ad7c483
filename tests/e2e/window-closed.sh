#!/usr/bin/env bash
# A window destroyed by another program (a window manager's kill, xdotool windowclose) never
# leaves the program running without a window: the form ends as by Cancel (status 1), a check
# message as by its OK (the form stays open), and the "File cannot Open!" message ends the run
# with status 2.
source "$(dirname "$0")/../support/x-session.sh"
program=$1
start_desktop

wait_gone() {
    local window=$1
    for _ in $(seq 1 50); do
        xdotool getwindowname "$window" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}

start_program "$program"
form=$(wait_window tovel) || fail "the form did not appear"
xdotool windowclose "$form"
status=$(wait_exit) || fail "the program went on without its form"
[ "$status" = 1 ] || fail "exit status $status after the form was destroyed, expected 1"
echo "PASS: a destroyed form ends the run as Cancel does"

start_program "$program"
form=$(wait_window tovel) || fail "the form did not appear"
keys Tab Tab Tab Tab # LEVEL
type_text abc
keys Return
box=""
for _ in $(seq 1 50); do
    for id in $(windows_titled tovel); do
        [ "$id" != "$form" ] && box=$id
    done
    [ -n "$box" ] && break
    sleep 0.1
done
[ -n "$box" ] || fail "no message box"
xdotool windowclose "$box"
wait_gone "$box" || fail "the message box is still there"
sleep 0.3
[ "$(count_windows tovel)" = 1 ] || fail "the form is gone with its message box"
xdotool windowactivate --sync "$form" 2>/dev/null || xdotool windowfocus "$form"
keys Escape
status=$(wait_exit) || fail "the form took no keys after its message box was destroyed"
[ "$status" = 1 ] || fail "exit status $status, expected 1"
echo "PASS: a destroyed message box leaves the form open and usable"

start_program "$program"
form=$(wait_window tovel) || fail "the form did not appear"
type_text "$WORK/no-such-folder/plan.txt"
keys Return
box=""
for _ in $(seq 1 50); do
    box=$(windows_titled tovel | head -n 1)
    [ -n "$box" ] && [ "$box" != "$form" ] && break
    box=""
    sleep 0.1
done
[ -n "$box" ] || fail "no \"File cannot Open!\" message"
xdotool windowclose "$box"
status=$(wait_exit) || fail "the program went on without its message"
[ "$status" = 2 ] || fail "exit status $status after the message was destroyed, expected 2"
echo "PASS: a destroyed \"File cannot Open!\" message ends the run with 2"
