#!/usr/bin/env bash
# tovel.exe under Wine: "Brows..." opens the system's save chooser over the form; a name typed
# there without an extension comes back into FILE NAME with ".txt", the keyboard is back on
# "Brows...", and OK writes that file.
# Usage: chooser.sh TOVEL_EXE
source "$(dirname "$0")/wine-session.sh"
program=$1
start_desktop

mkdir -p "$WORK/maps"
start_exe "$program"
form=$(wait_keyboard_window tovel) || fail "the form did not appear"
keys Tab Return
chooser=$(wait_until 30 program_window_not_titled_wine tovel) ||
    fail "no chooser opened from Brows..."
wait_until 10 has_focus "$chooser" || fail "the chooser did not get the keyboard"
# The chooser's name box has the keyboard; a full path names the folder too.
type_text "$(windows_path "$WORK/maps/plan")"
keys Return
wait_until 10 window_gone "$chooser" || fail "the chooser stayed open"
wait_until 10 has_focus "$form" || fail "the form did not get the keyboard back"
# The keyboard is on Brows...: Shift+Tab reaches FILE NAME, where Enter is OK.
keys shift+Tab Return
status=$(wait_exe_exit) || fail "no exit"
[ "$status" = 0 ] || fail "exit status $status, expected 0"
[ -f "$WORK/maps/plan.txt" ] || fail "no plan.txt written: FILE NAME did not get the chosen path"
echo "PASS: Brows... chose maps\\plan, FILE NAME got plan.txt, the keyboard came back to Brows..."
