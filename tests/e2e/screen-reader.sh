#!/usr/bin/env bash
# The help as a screen reader user meets it, with the real Orca reading the real program. F1
# opens the help; Down reads its page line by line; Tab reaches a link, heard with its text and
# "link"; Down goes on reading from there, and Tab from that line reaches the link after it;
# Enter follows it, and the new page is heard by its name. Each step waits for the lines it
# expects in Orca's log, and shows what was heard when they do not come. Afterwards neither Orca
# nor the buses are left, and nothing was written into the session's home.
source "$(dirname "$0")/../support/x-session.sh"
source "$(dirname "$0")/../support/at-spi-session.sh"
program=$1
# A screen with room for the help at its own width beside the form, so that each link's text is
# one line of it, as the checks below read them; on a smaller one the help may be narrower.
export XVFB_SCREEN=${XVFB_SCREEN:-1600x1200x24}
pages="$(dirname "$0")/../../res/help/pages.md"
start_desktop
start_named_bus
export DBUS_SESSION_BUS_ADDRESS="$BUS_ADDRESS"
# Orca tells the accessibility bus that a screen reader runs, which the bus would record in
# dconf, in the session's home.
GSETTINGS_BACKEND=memory start_accessibility_bus

# Waits until Orca has spoken line $2 since it had spoken $1 lines; $3 says what it was for, $4
# how many seconds it may take (10).
expect_heard() {
    wait_until "${4:-10}" heard_since "$1" "$2" ||
        fail "$3: Orca did not say \"$2\"; it said: $(heard | tail -n +$(($1 + 1)) | sed 's/^/|/')"
}

# The lines spoken since $1, once there are $2 of them.
lines_since() { [ "$(heard | tail -n +$(($1 + 1)) | wc -l)" -ge "$2" ]; }

start_program "$program"
form=$(wait_window tovel) || fail "the form did not appear"
wait_until 5 has_focus "$form" || fail "the form did not get the keyboard"
start_screen_reader
# Orca takes a few seconds to start, more on a busy machine.
expect_heard 0 "FILE NAME text." "Orca reading the form" 40

mark=$(heard | wc -l)
keys F1
expect_heard "$mark" "Making a map template label." "F1"

# The page's first paragraph as one line, as the help shows it (emphasis marks gone).
paragraph=$(awk '/^# Making a map template/ { on = 1; next } on && NF { print; found = 1 }
    on && found && !NF { exit }' "$pages" | tr '\n' ' ' | sed 's/\*\*//g; s/ *$//')
mark=$(heard | wc -l)
# One Down at a time, each once Orca has read the line before: Orca reads the line the cursor is
# on when it takes the cursor's move, so on a busy machine keys in a row would be read as one.
for ((line = 1; line <= 3; line++)); do
    keys Down
    wait_until 10 lines_since "$mark" "$line" ||
        fail "Down: Orca read $(heard | tail -n +$((mark + 1)))"
done
# A line may end at a hyphen ("plain-" above "text" in a narrow help): no space joins it on.
read_lines=$(heard | tail -n +$((mark + 1)) | head -n 3 | tr '\n' ' ' | sed 's/- /-/g; s/ *$//')
case "$paragraph" in
    "$read_lines"*) ;;
    *) fail "Down: Orca read \"$read_lines\", not the page's first lines: \"$paragraph\"" ;;
esac
echo "PASS: Down read the page line by line: $(heard | tail -n +$((mark + 1)) | head -n 3 |
    sed "s/^/'/; s/$/'/" | paste -sd ' ')"

mark=$(heard | wc -l)
keys Tab
expect_heard "$mark" "Please enter an integer. link." "Tab to the first link"
mark=$(heard | wc -l)
keys Down
expect_heard "$mark" "Please enter an integer between smallest and largest." "Down from the link"
mark=$(heard | wc -l)
keys Tab
expect_heard "$mark" "Please enter an integer between smallest and largest. link." \
    "Tab from the line read"
mark=$(heard | wc -l)
keys Return
expect_heard "$mark" "A number out of range label." "Enter on the link"
echo "PASS: Tab reached the links, heard with their texts and \"link\"; Enter led to the next page"

keys Escape
wait_until 5 has_windows "tovel Help" 0 || fail "Esc did not close the help"
wait_until 5 has_focus "$form" || fail "the keyboard did not return to the form"
keys Escape
status=$(wait_exit) || fail "no exit"
[ "$status" = 1 ] || fail "exit status $status after Cancel, expected 1"

stop_screen_reader
stop_buses
check_nothing_left
echo "PASS: Orca and the buses have ended, and nothing was left in the home folder"
