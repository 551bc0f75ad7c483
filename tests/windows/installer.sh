#!/usr/bin/env bash
# The installer under Wine: installs silently (/S) into Program Files with a Start menu entry and
# an uninstaller registered with the system; the installed program runs and writes its file; the
# uninstaller (silent too) removes the program, the entry, its registration and the folder.
# Usage: installer.sh TOVEL_EXE (the installer is tovel-*-win64.exe in the build folder above it)
source "$(dirname "$0")/wine-session.sh"
program=$1
installer=$(find "$(dirname "$program")/.." -maxdepth 1 -name 'tovel-*-win64.exe' | head -n 1)
[ -n "$installer" ] || fail "no installer beside $(dirname "$program")"
start_desktop

drive_c="$WINEPREFIX/drive_c"
installed="$drive_c/Program Files/tovel"
start_menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/tovel.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\tovel'

start_program wine "$installer" /S
status=$(wait_exe_exit) || fail "the installer did not end"
[ "$status" = 0 ] || fail "the installer ended with $status"
[ -f "$installed/tovel.exe" ] && [ -f "$installed/uninstall.exe" ] ||
    fail "not installed into Program Files: $(ls "$drive_c/Program Files")"
[ -f "$start_menu" ] || fail "no Start menu entry"
start_program wine reg query "$key" /v UninstallString
status=$(wait_exe_exit) || fail "reg did not end"
[ "$status" = 0 ] && grep -qF 'uninstall.exe' "$WORK/output" || fail "no uninstaller registered"
echo "PASS: installed silently, with a Start menu entry and a registered uninstaller"

start_exe "$installed/tovel.exe"
wait_keyboard_window tovel >/dev/null || fail "the installed program showed no form"
type_text "$(windows_path "$WORK/installed.txt")"
keys Return
status=$(wait_exe_exit) || fail "the installed program did not end"
[ "$status" = 0 ] && [ "$(stat -c %s "$WORK/installed.txt")" = 1008 ] ||
    fail "the installed program ended with $status without its file"
echo "PASS: the installed program wrote its file"

# The uninstaller copies itself away and runs the copy, which removes the original: wait for
# that copy, which ends with Wine's server.
start_program wine "$installed/uninstall.exe" /S
status=$(wait_exe_exit) || fail "the uninstaller did not end"
[ "$status" = 0 ] || fail "the uninstaller ended with $status"
[ ! -e "$installed" ] || fail "left in Program Files: $(find "$installed")"
[ ! -e "$start_menu" ] || fail "the Start menu entry stayed"
start_program wine reg query "$key"
status=$(wait_exe_exit) || fail "reg did not end"
[ "$status" != 0 ] || fail "the uninstaller's registration stayed"
echo "PASS: the uninstaller removed the program, its folder, its entry and its registration"
