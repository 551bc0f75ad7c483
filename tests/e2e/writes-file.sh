#!/usr/bin/env bash
# The real program under Xvfb: type a path, change WIDTH and HEIGHT, press Enter; the file must
# hold the exact bytes and the program must end with status 0 without any message.
source "$(dirname "$0")/../support/x-session.sh"
program=$1
start_desktop

target="$WORK/maps/plan.txt"
mkdir -p "$WORK/maps"
start_program "$program"
wait_keyboard_window tovel >/dev/null || fail "the form did not appear"
type_text "$target"
# FILE NAME, Brows..., NAME, DESIGN, LEVEL, LIMIT, WIDTH: six tabs reach WIDTH, whose text the
# tab selects, so typing replaces it.
keys Tab Tab Tab Tab Tab Tab
type_text 3
keys Tab
type_text 2
keys Return
status=$(wait_exit) || fail "no exit"
[ "$status" = 0 ] || fail "exit status $status, expected 0"

expected="$WORK/expected"
printf 'map\r\ntest course\r\nVARNE\r\n3\r\n3000\r\n3\r\n2\r\n3\r\n0\r\nbbb\r\nbbb\r\n' >"$expected"
cmp "$expected" "$target" || fail "the file's bytes differ"
echo "PASS: the form wrote $(stat -c %s "$target") bytes and ended with 0"

# Cancel writes nothing and ends with 1.
start_program "$program"
wait_keyboard_window tovel >/dev/null || fail "the form did not appear again"
type_text "$WORK/cancelled.txt"
keys Escape
status=$(wait_exit) || fail "no exit after Esc"
[ "$status" = 1 ] || fail "exit status $status after Esc, expected 1"
[ ! -e "$WORK/cancelled.txt" ] || fail "Esc wrote a file"
echo "PASS: Esc wrote nothing and ended with 1"
