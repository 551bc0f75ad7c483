#!/usr/bin/env bash
# F1 shows the help over the form whatever <program>.HLP is: a FIFO (opening it must not wait
# for a writer), a link to an endless device (it must not be read), or a real file. Without a
# window manager Esc, Ctrl+W and Alt+F4 close the help and the keyboard returns to the form;
# the help goes when the form goes, even while the program still runs.
source "$(dirname "$0")/../support/x-session.sh"
program=$1
start_desktop

mkdir "$WORK/bin"
cp "$program" "$WORK/bin/tovel"
help_file="$WORK/bin/tovel.HLP"

geometry() {
    xdotool getwindowgeometry --shell "$1" | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=//p' | tr '\n' ' '
}

# Opens the help with F1, checks that it lies over the form, closes it with the given keys and
# checks that the form has the keyboard again (Esc then cancels it).
help_case() {
    local name=$1 close_keys=$2 form help fx fy fw fh hx hy hw hh
    start_program "$WORK/bin/tovel"
    form=$(wait_window tovel) || fail "$name: the form did not appear"
    keys F1
    help=$(wait_window Help) || fail "$name: no help window (the form is blocked?)"
    read -r fx fy fw fh <<<"$(geometry "$form")"
    read -r hx hy hw hh <<<"$(geometry "$help")"
    local cx=$((hx + hw / 2)) cy=$((hy + hh / 2))
    if [ "$cx" -lt "$fx" ] || [ "$cx" -gt $((fx + fw)) ] || [ "$cy" -lt "$fy" ] ||
        [ "$cy" -gt $((fy + fh)) ]; then
        fail "$name: help at $hx,$hy ${hw}x$hh is not over the form at $fx,$fy ${fw}x$fh"
    fi
    keys "$close_keys"
    sleep 0.3
    [ "$(count_windows Help)" = 0 ] || fail "$name: $close_keys did not close the help"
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

printf 'How to fill in the form.\n' >"$help_file"
help_case "a help file" alt+F4

# The form closes after OK with a file name that cannot be opened; its message box then shows
# with the program still running, and the help must be gone with the form.
start_program "$WORK/bin/tovel"
form=$(wait_window tovel) || fail "the form did not appear"
sleep 0.5 # until the form has the keyboard
type_text "$WORK/no-such-folder/map.txt"
keys F1
wait_window Help >/dev/null || fail "no help window"
xdotool windowfocus --sync "$form"
sleep 0.3
keys Return
sleep 1
[ "$(count_windows Help)" = 0 ] || fail "the help stayed on screen after the form closed"
[ ! -s "$WORK/status" ] || fail "the program ended (status $(cat "$WORK/status")) before its message was dismissed"
keys Return
status=$(wait_exit) || fail "no exit"
[ "$status" = 2 ] || fail "exit status $status, expected 2"
echo "PASS: the help closed with the form"
