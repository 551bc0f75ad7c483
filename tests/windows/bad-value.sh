#!/usr/bin/env bash
# tovel.exe under Wine: OK with a wrong value shows the one message of the first wrong field in
# exchange order, in a box over the form captioned with the program's name; after OK that field
# has the keyboard with its whole text selected (what is typed next replaces it), and the form is
# still open. The box's text is read from Wine's trace of the boxes it shows (+msgbox), since a
# Wine message box does not copy itself to the clipboard as a Windows one does with Ctrl+C.
# Usage: bad-value.sh TOVEL_EXE
source "$(dirname "$0")/wine-session.sh"
program=$1
start_desktop
export WINEDEBUG=-all,+msgbox

# The texts of the message boxes the run has shown so far, one a line.
shown_messages() { sed -n 's/^.*:trace:msgbox:MSGBOX_OnInit L"\(.*\)"\r\?$/\1/p' "$WORK/output"; }
has_shown() { [ "$(shown_messages | wc -l)" -ge 1 ]; }

# Tabs from FILE NAME to a field: FILE NAME, Brows..., NAME, DESIGN, LEVEL, LIMIT, WIDTH, HEIGHT.
tabs_to() {
    local count=$1 i
    for ((i = 0; i < count; i++)); do keys Tab; done
}

# name | tabs to the wrong field | its text | the message | tabs to a second wrong field (later
# on the form, earlier in exchange order: the message is the second one's) | its text
cases=(
    "not an integer|4|abc|Please enter an integer.||"
    "out of range, reported before a wrong LEVEL|4|abc|Please enter an integer between 1 and 250.|7|0"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name tabs text message second_tabs second_text <<<"$entry"
    target="$WORK/$RANDOM.txt"
    start_exe "$program"
    form=$(wait_keyboard_window tovel) || fail "$name: the form did not appear"
    type_text "$(windows_path "$target")"
    tabs_to "$tabs"
    type_text "$text"
    # A second wrong field, reached from FILE NAME again.
    fixed_tabs=$tabs
    if [ -n "$second_tabs" ]; then
        keys shift+Tab
        for ((i = 1; i < tabs; i++)); do keys shift+Tab; done
        tabs_to "$second_tabs"
        type_text "$second_text"
        fixed_tabs=$second_tabs
    fi
    keys Return
    box=$(wait_box tovel "$form") || fail "$name: no message box over the form"
    wait_until 10 has_shown || fail "$name: the box's text was not traced"
    shown=$(shown_messages)
    [ "$shown" = "$message" ] || fail "$name: the box says '$shown', expected '$message'"
    keys Return
    wait_until 10 window_gone "$box" || fail "$name: the box stayed"
    wait_until 10 has_focus "$form" || fail "$name: the form did not get the keyboard back"
    # The wrong field has the keyboard with its text selected: a value typed now replaces it.
    type_text "5"
    # The first wrong field, LEVEL, three above HEIGHT, put right too.
    if [ -n "$second_tabs" ]; then
        keys shift+Tab shift+Tab shift+Tab
        type_text 3
    fi
    [ ! -e "$target" ] || fail "$name: a file was written before the values were right"
    keys Return
    status=$(wait_exe_exit) || fail "$name: no exit after the value was put right"
    [ "$status" = 0 ] || fail "$name: exit status $status, expected 0"
    # LEVEL (four tabs) is line 4 of the file, HEIGHT (seven) line 7.
    line=$(sed -n "${fixed_tabs}p" "$target" | tr -d '\r')
    [ "$line" = 5 ] || fail "$name: the field did not have its text selected (the file has '$line')"
    echo "PASS: $name: \"$message\", then the field's text was selected"
done
