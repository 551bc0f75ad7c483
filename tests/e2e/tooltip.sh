#!/usr/bin/env bash
# Resting the pointer on a field shows what it accepts: a tooltip window of the program's own
# appears at the pointer over the WIDTH field, and goes when the pointer leaves the form. (The
# form's tests check each field's text against the field table.)
# Usage: tooltip.sh PROGRAM
source "$(dirname "$0")/../support/x-session.sh"
program=$1
start_desktop

start_program "$program"
form=$(wait_window tovel) || fail "the form did not appear"
program_windows() { xdotool search --onlyvisible --class '^tovel$' 2>/dev/null | wc -l; }
tooltip_shown() { [ "$(program_windows)" -ge 2 ]; }
tooltip_gone() { [ "$(program_windows)" -eq 1 ]; }
wait_until 10 tooltip_gone || fail "the form opened with more than one window"

# The middle of the WIDTH field: x 60 to 85 and y 110 to 125 of the form's 187 x 218 dialog units.
eval "$(xdotool getwindowgeometry --shell "$form")"
xdotool mousemove --window "$form" $((WIDTH * 725 / 1870)) $((HEIGHT * 1175 / 2180))
wait_until 10 tooltip_shown || fail "no tooltip appeared over the WIDTH field"
echo "PASS: a tooltip appeared over the WIDTH field"

xdotool mousemove 0 0
wait_until 10 tooltip_gone || fail "the tooltip stayed after the pointer left"
echo "PASS: the tooltip went when the pointer left"
keys Escape
status=$(wait_exit) || fail "no exit"
[ "$status" = 1 ] || fail "exit status $status, expected 1"
