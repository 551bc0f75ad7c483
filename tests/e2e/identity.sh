#!/usr/bin/env bash
# The form's window names the class that the desktop entry's StartupWMClass gives, so that
# desktops match it to its launcher, and carries its icon at every size from 16 to 128 px.
# Usage: identity.sh PROGRAM DESKTOP-ENTRY
source "$(dirname "$0")/../support/x-session.sh"
program=$1
entry=$2
start_desktop

wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$wm_class" ] || fail "$entry names no StartupWMClass"

start_program "$program"
form=$(wait_window tovel) || fail "the form did not appear"
class=$(xprop -id "$form" WM_CLASS)
[ "$class" = "WM_CLASS(STRING) = \"$wm_class\", \"$wm_class\"" ] ||
    fail "the window's class is '$class', the desktop entry expects $wm_class"
echo "PASS: the window's class is $wm_class, as the desktop entry says"

# -len: xprop shows only the first part of a long property by default.
sizes=$(xprop -len 1000000 -id "$form" _NET_WM_ICON | sed -n 's/.*Icon (\([0-9]*\) x [0-9]*).*/\1/p' |
    sort -n | tr '\n' ' ')
[ "$sizes" = "16 32 48 64 128 " ] || fail "the window icon comes in sizes '$sizes'"
echo "PASS: the window icon comes at ${sizes% }"
keys Escape
status=$(wait_exit) || fail "no exit"
[ "$status" = 1 ] || fail "exit status $status, expected 1"
