#!/usr/bin/env bash
# The real program in the user's language: Qt's chooser speaks it, the form does not change.
# Under German and Arabic the chooser's title is Qt's translation while the form, down to the
# last pixel, is the form under C (with one font preferred for every language); a messages locale
# of C keeps English even when a list of preferred languages (LANGUAGE) names another.
source "$(dirname "$0")/../support/x-session.sh"
program=$1
start_desktop

# Fontconfig prefers for each language the fonts that cover it (under Arabic, one with Arabic
# letters), so with many fonts installed the desktop may give the form another font under
# another language: the desktop's choice, not the program's. One preference for every language
# makes the pictures compare what is the program's own, the layout and its direction.
cat >"$WORK/fonts.conf" <<'FONTS'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <alias binding="strong"><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="strong"><family>Sans Serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
</fontconfig>
FONTS
export FONTCONFIG_FILE="$WORK/fonts.conf"

# Runs the program with the environment settings given, saves the picture of its settled form
# as $WORK/form-TAG.png, opens the chooser and keeps its title in CHOOSER_TITLE, then cancels
# both. Usage: run_in TAG NAME=VALUE...
run_in() {
    local tag=$1 form chooser status
    shift
    start_program env "$@" "$program"
    form=$(wait_window tovel) || fail "[$tag] the form did not appear"
    wait_until 5 has_focus "$form" || fail "[$tag] the form did not get the keyboard"
    # Onto "Brows...": no field shows its blinking cursor in the picture.
    keys Tab
    wait_until 5 picture_settled "$WORK/form-$tag.png" import -window "$form" ||
        fail "[$tag] the form never finished drawing"
    keys space
    chooser=$(wait_until 10 program_window_not_titled tovel) || fail "[$tag] no chooser"
    CHOOSER_TITLE=$(xdotool getwindowname "$chooser")
    wait_until 5 has_focus "$chooser" || fail "[$tag] the chooser did not get the keyboard"
    keys Escape
    wait_until 5 window_gone "$chooser" || fail "[$tag] the chooser did not close"
    wait_until 5 has_focus "$form" || fail "[$tag] the form did not get the keyboard back"
    keys Escape
    status=$(wait_exit) || fail "[$tag] no exit"
    [ "$status" = 1 ] || fail "[$tag] exit status $status after Cancel, expected 1"
}

# The same form as under C, pixel for pixel.
same_form() {
    local apart
    apart=$(pixels_apart "$WORK/form-C.png" "$WORK/form-$1.png")
    [ "$apart" = 0 ] || fail "[$1] the form differs from the form under C in $apart pixels"
}

run_in C LANG=C.UTF-8
[ "$CHOOSER_TITLE" = "Save As" ] || fail "[C] the chooser is titled \"$CHOOSER_TITLE\""

run_in de LANG=de_DE.UTF-8
[ "$CHOOSER_TITLE" = "Speichern unter" ] || fail "[de] the chooser is titled \"$CHOOSER_TITLE\""
same_form de
echo "PASS: German: the chooser is titled \"$CHOOSER_TITLE\", the form is as under C"

run_in ar LANG=ar_EG.UTF-8
[ "$CHOOSER_TITLE" != "Save As" ] && printf '%s' "$CHOOSER_TITLE" | grep -q '[^ -~]' ||
    fail "[ar] the chooser is titled \"$CHOOSER_TITLE\", not in Arabic"
same_form ar
echo "PASS: Arabic: the chooser is titled \"$CHOOSER_TITLE\", the form is as under C, left to right"

run_in C-LANGUAGE LANG=C.UTF-8 LANGUAGE=de
[ "$CHOOSER_TITLE" = "Save As" ] ||
    fail "[C, LANGUAGE=de] the chooser is titled \"$CHOOSER_TITLE\""
echo "PASS: a messages locale of C keeps Qt's parts in English, whatever LANGUAGE says"
