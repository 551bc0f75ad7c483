#!/usr/bin/env bash
# tovel.exe under Wine: F1 in the form opens "tovel Help" beside it with the form's page, Tab
# reaches a link and Enter follows it, and Esc closes it, giving the keyboard back to the form;
# F1 in a message box opens that message's page.
# Usage: help.sh TOVEL_EXE
source "$(dirname "$0")/wine-session.sh"
program=$1
start_desktop

start_exe "$program"
form=$(wait_keyboard_window tovel) || fail "the form did not appear"
keys F1
# Under openbox the window manager leaves the X keyboard focus on the form when Wine raises the
# help (Windows gives it to the help), while Wine hands the keys to the help all the same: the
# help is waited for as a window, and the keys below show where they go.
help=$(wait_window "tovel Help") || fail "F1 opened no help window"
[ "$(count_windows "tovel Help")" = 1 ] || fail "more than one help window"
# The form's page, read from the screen: the help's text control selects all and copies.
keys ctrl+a ctrl+c
wait_until 10 clipboard_starts_with "Making a map template" ||
    fail "the help does not show the form's page: $(xclip -selection clipboard -o 2>&1 | head -3)"
# Tab from the page's start reaches its first link, the message "Please enter an integer.", and
# Enter follows it.
keys ctrl+Home Tab Return
keys ctrl+a ctrl+c
wait_until 10 clipboard_starts_with "Not a whole number" ||
    fail "Tab and Enter did not follow the first link: $(xclip -selection clipboard -o 2>&1 | head -3)"
keys Escape
wait_until 10 window_gone "$help" || fail "Esc did not close the help"
wait_until 10 has_focus "$form" || fail "the form did not get the keyboard back"
echo "PASS: F1 opened the form's page, Tab and Enter followed a link, Esc closed the help"

# F1 in a message box: that message's page, over the box.
keys Tab Tab Tab Tab
type_text abc
keys Return
box=$(wait_until 30 other_window tovel "$form") || fail "no message box"
wait_until 10 has_focus "$box" || fail "the box did not get the keyboard"
keys F1
help=$(wait_window "tovel Help") || fail "F1 in the box opened no help"
keys ctrl+a ctrl+c
wait_until 10 clipboard_starts_with "Not a whole number" ||
    fail "the help does not show the message's page: $(xclip -selection clipboard -o 2>&1 | head -3)"
keys Escape
wait_until 10 window_gone "$help" || fail "Esc did not close the box's help"
wait_until 10 has_focus "$box" || fail "the box did not get the keyboard back"
keys Return
wait_until 10 window_gone "$box" || fail "the box stayed"
keys Escape
status=$(wait_exe_exit) || fail "no exit"
[ "$status" = 1 ] || fail "exit status $status, expected 1"
echo "PASS: F1 in a message box opened its page, Esc closed it; the run ended with 1"
