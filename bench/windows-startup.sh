#!/usr/bin/env bash
# Start-up cost of tovel.exe under Wine against a plain Win32 dialog from the same template
# (tovel_minimal_dialog.exe, built beside it with the same flags and resources), on a private Xvfb
# display, in a Wine prefix of the bench's own made once:
#   - time from launch until the window titled "tovel" is visible;
#   - peak resident memory of the program's process (VmHWM) once its window is up.
# Runs are paired and alternate which starts first. Prints both medians, the median of the paired
# ratios, and whether the goal holds: at most 1.10 for the time and for the memory.
#
#   bench/windows-startup.sh [BUILD-DIR [RUNS]]    (defaults: build/windows, 10)
set -euo pipefail
build_dir=${1:-build/windows}
runs=${2:-10}
program=$(realpath "$build_dir/win32/tovel.exe")
minimal=$(realpath "$build_dir/win32/tovel_minimal_dialog.exe")
goal=1.10

work=$(mktemp -d)
source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/desktop-session.sh"
cleanup() {
    wineserver -k 2>/dev/null || true
    desktop_session_stop
    rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$HOME"
env -u DISPLAY wineboot --init >/dev/null 2>&1
wineserver --wait
desktop_session_start bare || exit 2
# The server stays up between runs, as on a Windows machine the system does.
wineserver --persistent

window() { xdotool search --onlyvisible --name '^tovel$' 2>/dev/null | head -n 1; }
visible() { [ -n "$(window)" ]; }
# The process running the program: Wine gives it the program's path as its command line.
process_of() { pgrep -f -x -- "$1" || true; }

# One run: prints "MILLISECONDS KILOBYTES".
measure() {
    local started pid ms kb
    started=$(date +%s%N)
    wine "$1" >/dev/null 2>&1 &
    wait_until 30 visible || { echo "no window from $1" >&2; return 1; }
    ms=$((($(date +%s%N) - started) / 1000000))
    pid=$(process_of "$1")
    kb=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status")
    # With no window manager the keys go to the window under the pointer.
    xdotool mousemove --window "$(window)" 5 5 key Escape
    wait
    echo "$ms $kb"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

: >"$work/pairs"
for ((i = 0; i < runs; i++)); do
    if ((i % 2 == 0)); then
        a=$(measure "$program"); b=$(measure "$minimal")
    else
        b=$(measure "$minimal"); a=$(measure "$program")
    fi
    echo "$a $b" >>"$work/pairs"
done
awk '{print $1}' "$work/pairs" | median >"$work/t"
awk '{print $3}' "$work/pairs" | median >"$work/tm"
awk '{print $2}' "$work/pairs" | median >"$work/m"
awk '{print $4}' "$work/pairs" | median >"$work/mm"
time_ratio=$(awk '{printf "%.3f\n", $1 / $3}' "$work/pairs" | median)
memory_ratio=$(awk '{printf "%.3f\n", $2 / $4}' "$work/pairs" | median)
echo "tovel.exe:   $(cat "$work/t") ms to its window, $(cat "$work/m") kB peak"
echo "yardstick:   $(cat "$work/tm") ms to its window, $(cat "$work/mm") kB peak"
echo "paired ratios (median of $runs): time $time_ratio, memory $memory_ratio (goal: at most $goal)"
awk -v t="$time_ratio" -v m="$memory_ratio" -v g="$goal" 'BEGIN {exit !(t <= g && m <= g)}' &&
    echo "goal met" || { echo "goal missed"; exit 1; }
