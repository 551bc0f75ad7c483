#!/usr/bin/env bash
# "Brows..." under Xvfb: pick a folder and a name without extension in the save chooser; after
# OK the file lands there as NAME.txt.
source "$(dirname "$0")/xvfb-session.sh"
program=$1
start_xvfb

mkdir -p "$E2E_WORK/maps"
start_program "$program"
wait_window tovel >/dev/null || fail "the form did not appear"
keys Tab space
chooser=$(timeout 10 xdotool search --sync --onlyvisible --class tovel | while read -r id; do
    name=$(xdotool getwindowname "$id")
    [ "$name" != tovel ] && echo "$id"
done | head -n 1)
[ -n "$chooser" ] || fail "no chooser window"
sleep 0.5
# The chooser's name box has the focus; a full path picks the folder and the name at once.
type_text "$E2E_WORK/maps/plan"
keys Return
sleep 0.5
[ "$(count_windows tovel)" = 1 ] || fail "the form is not back"
# The focus is back on "Brows...": Tab moves on to NAME, where Enter confirms.
keys Tab Return
status=$(wait_exit) || fail "no exit"
[ "$status" = 0 ] || fail "exit status $status, expected 0"
[ -f "$E2E_WORK/maps/plan.txt" ] || fail "no plan.txt in the chosen folder: $(ls "$E2E_WORK/maps")"
head -c 5 "$E2E_WORK/maps/plan.txt" | cmp - <(printf 'map\r\n') || fail "wrong content"
echo "PASS: the chooser's plan became $(basename "$E2E_WORK"/maps/plan.txt) and was written"
