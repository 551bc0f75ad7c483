#!/usr/bin/env bash
# "Brows..." under Xvfb: pick a folder and a name without extension in the save chooser; after
# OK the file lands there as NAME.txt.
source "$(dirname "$0")/../support/x-session.sh"
program=$1
start_desktop

mkdir -p "$WORK/maps"
start_program "$program"
form=$(wait_keyboard_window tovel) || fail "the form did not appear"
keys Tab space
# The chooser is the program's second visible window: its title is not the form's.
chooser=$(wait_until 10 program_window_not_titled tovel) || fail "no chooser window"
title=$(xdotool getwindowname "$chooser")
[ "$title" = "Save As" ] || fail "the chooser is titled \"$title\", expected \"Save As\""
wait_until 5 has_focus "$chooser" || fail "the chooser did not get the keyboard"
# The chooser's name box has the focus; a full path picks the folder and the name at once.
type_text "$WORK/maps/plan"
keys Return
wait_until 5 window_gone "$chooser" || fail "the chooser did not close"
# The form has the keyboard back: the program is past the chooser, and the form is there.
wait_until 5 has_focus "$form" || fail "the form did not get the keyboard back"
wait_until 5 has_windows tovel 1 || fail "the form is not back"
# The focus is back on "Brows...": Tab moves on to NAME, where Enter confirms.
keys Tab Return
status=$(wait_exit) || fail "no exit"
[ "$status" = 0 ] || fail "exit status $status, expected 0"
[ -f "$WORK/maps/plan.txt" ] || fail "no plan.txt in the chosen folder: $(ls "$WORK/maps")"
head -c 5 "$WORK/maps/plan.txt" | cmp - <(printf 'map\r\n') || fail "wrong content"
echo "PASS: the chooser's plan became $(basename "$WORK"/maps/plan.txt) and was written"
