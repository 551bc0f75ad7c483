#!/usr/bin/env bash
# tovel.exe under Wine: NAME takes 12 bytes of UTF-8 and DESIGN 16, typed (ASCII) or pasted
# (beyond ASCII, which xdotool cannot type), and never half a character; the file then holds
# what the fields kept, as its UTF-8 bytes.
# Usage: entry-limits.sh TOVEL_EXE
source "$(dirname "$0")/wine-session.sh"
program=$1
start_desktop

target="$WORK/limits.txt"
start_exe "$program"
wait_keyboard_window tovel >/dev/null || fail "the form did not appear"
type_text "$(windows_path "$target")"
# NAME: sixteen letters typed over the selected default, of which twelve are kept.
keys Tab Tab
type_text "abcdefghijklmnop"
# DESIGN: six Japanese letters of three bytes each pasted over the default: five fit in 16 bytes.
keys Tab
paste_text "日本語日本語"
keys End
# And one two-byte letter more where one byte is left: refused whole.
paste_text "é"
keys Return
status=$(wait_exe_exit) || fail "no exit"
[ "$status" = 0 ] || fail "exit status $status, expected 0"
name=$(sed -n 2p "$target" | tr -d '\r')
design=$(sed -n 3p "$target" | tr -d '\r')
[ "$name" = abcdefghijkl ] || fail "NAME kept '$name', expected its first 12 letters"
[ "$design" = "日本語日本" ] || fail "DESIGN kept '$design', expected five whole letters (15 bytes)"
echo "PASS: NAME kept 12 typed letters, DESIGN 5 pasted letters of 3 bytes and no half of a 2-byte one"
