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
program_windows() {
    local ids
    ids=$(search_windows --onlyvisible --class '^tovel$') || return 1
    [ -z "$ids" ] && echo 0 || wc -l <<<"$ids"
}
tooltip_shown() { [ "$(program_windows)" -ge 2 ]; }
tooltip_gone() { [ "$(program_windows)" -eq 1 ]; }
wait_until 10 tooltip_gone || fail "the form opened with more than one window"

# The middle of the WIDTH field: x 60 to 85 and y 110 to 125 of the form's 187 x 218 dialog units.
eval "$(xdotool getwindowgeometry --shell "$form")"
xdotool mousemove --window "$form" $((WIDTH * 725 / 1870)) $((HEIGHT * 1175 / 2180))
wait_until 10 tooltip_shown || fail "no tooltip appeared over the WIDTH field"
echo "PASS: a tooltip appeared over the WIDTH field"

# Away from the form, and from the screen's corners and edges, where a window manager may act
# (KWin's top-left corner opens its overview, which hides every window once the pointer rests).
away_from_form() { xdotool mousemove 40 40; }
away_from_form
wait_until 10 tooltip_gone || fail "the tooltip stayed after the pointer left"
echo "PASS: the tooltip went when the pointer left"

# The middle of OK: x 70 to 120 and y 190 to 204.
xdotool mousemove --window "$form" $((WIDTH * 95 / 187)) $((HEIGHT * 197 / 218))
wait_until 10 tooltip_shown || fail "no tooltip appeared over OK"
away_from_form
wait_until 10 tooltip_gone || fail "the tooltip over OK stayed after the pointer left"
echo "PASS: a tooltip appeared over OK"

# The keys go to the form: the pointer's tooltips come and go as windows of their own.
wait_until 10 has_focus "$form" || fail "the form does not have the keyboard"
keys Tab Tab # past Brows... to NAME, its text selected
type_text abcdefghijkl
tooltip_gone || fail "a tooltip appeared while NAME took every letter"
type_text m
wait_until 10 tooltip_shown || fail "no tooltip when NAME turned a 13th letter away"
keys Tab
wait_until 10 tooltip_gone || fail "the tooltip stayed after the focus moved on"
echo "PASS: a letter turned away showed NAME's tooltip until the focus moved on"

# Paste from NAME's context menu, opened with the Menu key: the paste comes while the menu holds
# the keyboard, and the focus that comes back to the form once the menu closes hides every
# tooltip. The tooltip must still be there after the form has read two more keys, by when it
# has dealt with the focus.
printf 'abcdefghijklmnopqrstuvwxyz' | xclip -selection clipboard -quiet >/dev/null 2>&1 &
HELPER_PIDS+=($!)
clipboard_served() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = abcdefghijklmnopqrstuvwxyz ]; }
wait_until 10 clipboard_served || fail "the clipboard does not hold the alphabet"
other_windows() { search_windows --onlyvisible --class '^tovel$' | grep -vx "$form"; }
keys shift+Tab ctrl+a Delete Menu # back to NAME, emptied
wait_until 10 other_windows || fail "NAME's context menu did not open"
menu=$(other_windows)
menu_gone() { ! other_windows | grep -qx "$menu"; }
keys p
wait_until 10 menu_gone || fail "the context menu stayed after Paste"
key_read "$form" End || fail "the form did not read End"
key_read "$form" Home || fail "the form did not read Home"
other_windows >/dev/null || fail "no tooltip after a paste from the menu was cut to fit NAME"
echo "PASS: a paste from the context menu cut to fit showed NAME's tooltip"
keys Escape
status=$(wait_exit) || fail "no exit"
[ "$status" = 1 ] || fail "exit status $status, expected 1"
