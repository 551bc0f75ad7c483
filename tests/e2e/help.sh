#!/usr/bin/env bash
# F1 shows the help window, "tovel Help", over the form whatever <program>.HLP is: a FIFO
# (opening it must not wait for a writer), a link to an endless device (it must not be read), or
# a real file. Without a window manager Esc, Ctrl+W and Alt+F4 close the help and the keyboard
# returns to the form; the help goes when the form goes, even while the program still runs,
# and F1 in the message box after the form opens nothing. Last, a screen reader's view over
# AT-SPI (help.py): the form's page names every field with what it takes, and F1 in a range
# message opens that message's page.
source "$(dirname "$0")/../support/x-session.sh"
source "$(dirname "$0")/../support/at-spi-session.sh"
program=$1
checker="$(dirname "$0")/help.py"
start_desktop

mkdir "$WORK/bin"
cp "$program" "$WORK/bin/tovel"
help_file="$WORK/bin/tovel.HLP"

geometry() {
    xdotool getwindowgeometry --shell "$1" | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=//p' | tr '\n' ' '
}

no_help_window() { has_windows "tovel Help" 0; }

# Opens the help with F1, checks that it lies over the form, closes it with the given keys and
# checks that the form has the keyboard again (Esc then cancels it).
help_case() {
    local name=$1 close_keys=$2 form help fx fy fw fh hx hy hw hh
    start_program "$WORK/bin/tovel"
    form=$(wait_window tovel) || fail "$name: the form did not appear"
    wait_until 5 has_focus "$form" || fail "$name: the form did not get the keyboard"
    keys F1
    help=$(wait_window "tovel Help") || fail "$name: no help window (the form is blocked?)"
    read -r fx fy fw fh <<<"$(geometry "$form")"
    read -r hx hy hw hh <<<"$(geometry "$help")"
    local cx=$((hx + hw / 2)) cy=$((hy + hh / 2))
    if [ "$cx" -lt "$fx" ] || [ "$cx" -gt $((fx + fw)) ] || [ "$cy" -lt "$fy" ] ||
        [ "$cy" -gt $((fy + fh)) ]; then
        fail "$name: help at $hx,$hy ${hw}x$hh is not over the form at $fx,$fy ${fw}x$fh"
    fi
    keys "$close_keys"
    wait_until 5 no_help_window || fail "$name: $close_keys did not close the help"
    wait_until 5 has_focus "$form" || fail "$name: the keyboard did not return to the form"
    keys Escape
    local status
    status=$(wait_exit) || fail "$name: the form did not take Esc after the help closed"
    [ "$status" = 1 ] || fail "$name: exit status $status, expected 1"
    echo "PASS: $name: the help opened over the form and $close_keys closed it"
}

mkfifo "$help_file"
help_case "a FIFO as help file" Escape
rm "$help_file"

ln -s /dev/zero "$help_file"
help_case "a link to /dev/zero as help file" ctrl+w
rm "$help_file"

printf '<!-- topic 0x20066 -->\n# How to fill in the form\n' >"$help_file"
help_case "a help file" alt+F4
rm "$help_file"

# The form closes after OK with a file name that cannot be opened; its message box then shows
# with the program still running, and the help must be gone with the form.
start_program "$WORK/bin/tovel"
form=$(wait_window tovel) || fail "the form did not appear"
wait_until 5 has_focus "$form" || fail "the form did not get the keyboard"
type_text "$WORK/no-such-folder/map.txt"
keys F1
wait_window "tovel Help" >/dev/null || fail "no help window"
xdotool windowfocus --sync "$form"
wait_until 5 has_focus "$form" || fail "the form did not get the keyboard back"
keys Return
wait_until 5 no_help_window || fail "the help stayed on screen after the form closed"
box=$(wait_window tovel) || fail "no message box after the form"
[ "$box" != "$form" ] || fail "the form is still on screen"
[ ! -s "$WORK/status" ] ||
    fail "the program ended (status $(cat "$WORK/status")) before its message was dismissed"
wait_until 5 has_focus "$box" || fail "the message box did not get the keyboard"

help_made() { [ -n "$(xdotool search --name '^tovel Help$' 2>/dev/null)" ]; }
# Once the box has read F2, a key it ignores, everything F1 led to has reached the X server, a
# help window among them, mapped or not.
if ! key_read "$box" F1 || ! key_read "$box" F2; then
    # A help window that took the keyboard would have read F2 instead.
    help_made && fail "F1 opened help after the form had gone"
    fail "the message box did not read F1 and F2"
fi
! help_made || fail "F1 opened help after the form had gone"
keys Return
status=$(wait_exit) || fail "no exit"
[ "$status" = 2 ] || fail "exit status $status, expected 2"
echo "PASS: the help closed with the form, and F1 after it opened nothing"

# A screen reader's view, with a session bus and the accessibility bus of the run's own.
start_named_bus
export DBUS_SESSION_BUS_ADDRESS="$BUS_ADDRESS"
start_accessibility_bus

start_program "$WORK/bin/tovel"
form=$(wait_window tovel) || fail "the form did not appear"
wait_until 5 has_focus "$form" || fail "the form did not get the keyboard"
keys F1
/usr/bin/python3 "$checker" form || fail "the form's help page as read over AT-SPI"
keys Escape
wait_until 5 no_help_window || fail "Esc did not close the help"
wait_until 5 has_focus "$form" || fail "the keyboard did not return to the form"
# LEVEL is the fifth stop: FILE NAME, Brows..., NAME, DESIGN, LEVEL.
keys Tab Tab Tab Tab
type_text 9
keys Return
box=$(wait_until 5 other_window tovel "$form") || fail "no range message"
wait_until 5 has_focus "$box" || fail "the box did not get the keyboard"
keys F1
/usr/bin/python3 "$checker" range || fail "the range message's help page as read over AT-SPI"
keys Escape
wait_until 5 no_help_window || fail "Esc did not close the help over the message"
keys Return
wait_until 5 has_focus "$form" || fail "the keyboard did not return to the form"
keys Escape
status=$(wait_exit) || fail "no exit"
[ "$status" = 1 ] || fail "exit status $status after Cancel, expected 1"

stop_buses
check_nothing_left
echo "PASS: the help window over AT-SPI, on the form's page and on the range message's"
