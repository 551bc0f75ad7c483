#!/usr/bin/env bash
# The real program in the user's language: Qt's chooser speaks it, the form does not change.
# Under German and Arabic the chooser's title is Qt's translation while the form, down to the
# last pixel, is the form under C; a messages locale of C keeps English even when a list of
# preferred languages (LANGUAGE) names another.
source "$(dirname "$0")/../support/x-session.sh"
program=$1
start_desktop

# The program's visible window that is not the form: the chooser.
chooser_window() {
    local id
    for id in $(xdotool search --onlyvisible --class tovel 2>/dev/null); do
        [ "$(xdotool getwindowname "$id")" != tovel ] && echo "$id" && return 0
    done
    return 1
}

# How many pixels two pictures differ in.
pixels_apart() {
    compare -metric AE "$1" "$2" null: 2>&1 || true
}

# Saves window $1 into $2 once two pictures in a row agree: the window has finished drawing.
capture_settled() {
    local previous="${2%.png}-previous.png"
    import -window "$1" "$previous"
    for _ in $(seq 1 50); do
        import -window "$1" "$2"
        [ "$(pixels_apart "$previous" "$2")" = 0 ] && return 0
        mv "$2" "$previous"
        sleep 0.1
    done
    return 1
}

# Runs the program with the environment settings given, saves the form's picture as
# $WORK/form-TAG.png, opens the chooser and prints its title, then cancels both.
# Usage: run_in TAG NAME=VALUE...
run_in() {
    local tag=$1 form chooser title status
    shift
    start_program env "$@" "$program"
    form=$(wait_window tovel) || fail "[$tag] the form did not appear"
    wait_until 5 has_focus "$form" || fail "[$tag] the form did not get the keyboard"
    # Onto "Brows...": no field shows its blinking cursor in the picture.
    keys Tab
    capture_settled "$form" "$WORK/form-$tag.png" || fail "[$tag] the form never settled"
    keys space
    wait_until 10 chooser_window >/dev/null || fail "[$tag] no chooser"
    chooser=$(chooser_window)
    title=$(xdotool getwindowname "$chooser")
    wait_until 5 has_focus "$chooser" || fail "[$tag] the chooser did not get the keyboard"
    keys Escape
    wait_until 5 window_gone "$chooser" || fail "[$tag] the chooser did not close"
    wait_until 5 has_focus "$form" || fail "[$tag] the form did not get the keyboard back"
    keys Escape
    status=$(wait_exit) || fail "[$tag] no exit"
    [ "$status" = 1 ] || fail "[$tag] exit status $status after Cancel, expected 1"
    printf '%s\n' "$title"
}

# The same form as under C, pixel for pixel.
same_form() {
    local apart
    apart=$(pixels_apart "$WORK/form-C.png" "$WORK/form-$1.png")
    [ "$apart" = 0 ] || fail "[$1] the form differs from the form under C in $apart pixels"
}

title=$(run_in C LANG=C.UTF-8)
[ "$title" = "Save As" ] || fail "[C] the chooser is titled \"$title\""

title=$(run_in de LANG=de_DE.UTF-8)
[ "$title" = "Speichern unter" ] || fail "[de] the chooser is titled \"$title\""
same_form de
echo "PASS: German: the chooser is titled \"$title\", the form is as under C"

title=$(run_in ar LANG=ar_EG.UTF-8)
[ "$title" != "Save As" ] && printf '%s' "$title" | grep -q '[^ -~]' ||
    fail "[ar] the chooser is titled \"$title\", not in Arabic"
same_form ar
echo "PASS: Arabic: the chooser is titled \"$title\", the form is as under C, left to right"

title=$(run_in C-LANGUAGE LANG=C.UTF-8 LANGUAGE=de)
[ "$title" = "Save As" ] || fail "[C, LANGUAGE=de] the chooser is titled \"$title\""
echo "PASS: a messages locale of C keeps Qt's parts in English, whatever LANGUAGE says"
