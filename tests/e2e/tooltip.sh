#!/usr/bin/env bash
# Resting the pointer on a field shows what it accepts: a tooltip window of the program's own
# appears at the pointer over the WIDTH field, and goes when the pointer leaves the form; over a
# button the form's own tooltip appears (the help key). A letter that NAME's entry limit turns
# away shows the field's tooltip, with the pointer away from the form, until the focus moves on.
# (The form's tests check each text against the field table.)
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

# The middle of OK: x 70 to 120 and y 190 to 204.
xdotool mousemove --window "$form" $((WIDTH * 95 / 187)) $((HEIGHT * 197 / 218))
wait_until 10 tooltip_shown || fail "no tooltip appeared over OK"
xdotool mousemove 0 0
wait_until 10 tooltip_gone || fail "the tooltip over OK stayed after the pointer left"
echo "PASS: a tooltip appeared over OK"

keys Tab Tab # past Brows... to NAME, its text selected
type_text abcdefghijkl
tooltip_gone || fail "a tooltip appeared while NAME took every letter"
type_text m
wait_until 10 tooltip_shown || fail "no tooltip when NAME turned a 13th letter away"
keys Tab
wait_until 10 tooltip_gone || fail "the tooltip stayed after the focus moved on"
echo "PASS: a letter turned away showed NAME's tooltip until the focus moved on"
keys Escape
status=$(wait_exit) || fail "no exit"
[ "$status" = 1 ] || fail "exit status $status, expected 1"
