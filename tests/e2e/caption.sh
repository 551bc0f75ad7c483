#!/usr/bin/env bash
# A copy of the program named MAPTOOL shows MAPTOOL as the caption of its message boxes, while
# the form keeps the title "tovel". A failed check keeps the form open.
source "$(dirname "$0")/../support/x-session.sh"
program=$1
start_desktop

cp "$program" "$WORK/MAPTOOL"
start_program "$WORK/MAPTOOL"
form=$(wait_keyboard_window tovel) || fail "the form did not appear"
# LEVEL is the fifth stop: FILE NAME, Brows..., NAME, DESIGN, LEVEL.
keys Tab Tab Tab Tab
type_text abc
keys Return
wait_keyboard_window MAPTOOL >/dev/null || fail "no message box captioned MAPTOOL"
echo "PASS: the message box is captioned MAPTOOL"
keys Return
wait_until 5 has_windows MAPTOOL 0 || fail "the message box did not close"
# The form has the keyboard back: the program is past the box, and the form is still there.
wait_until 5 has_focus "$form" || fail "the form did not get the keyboard back"
wait_until 5 has_windows tovel 1 || fail "the form did not stay open"
# The focus is back on LEVEL with its text selected: typing replaces it.
type_text 4
keys Return
# FILE NAME is empty, so the form closes and the writer reports the open failure, on its own
# with the form gone; the program ends only once the box is dismissed.
box=$(wait_window MAPTOOL) || fail "no 'File cannot Open!' box"
# The program closed the form before it showed the box, and the server handles one program's
# requests in order: with the box on screen, the form is already gone.
[ "$(count_windows tovel)" = 0 ] || fail "the form is still on screen behind the box"
# The box waits for its key: it has the keyboard, and the program is still running.
wait_until 5 has_focus "$box" || fail "the box did not get the keyboard"
[ ! -s "$WORK/status" ] && has_windows MAPTOOL 1 ||
    fail "the program ended before the box was dismissed"
keys Return
status=$(wait_exit) || fail "no exit"
[ "$status" = 2 ] || fail "exit status $status, expected 2"
echo "PASS: the open failure came after the form closed, and the program ended with 2"
