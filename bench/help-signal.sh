#!/usr/bin/env bash
# How long SIGTERM waits while the help window lays out a page, in the real program on a private
# Xvfb display. Each run starts the program with HELP-FILE beside it, presses F1, and is held by
# strace as the help file is opened; SIGTERM is sent while it is held, and it is let go. The time
# from letting it go until it has ended is what reading and laying out the page costs before
# the signal is acted on, plus the end of the run. Prints each run and the median, in ms.
#
#   bench/help-signal.sh PROGRAM HELP-FILE [RUNS]      (default: 5 runs)
#
# The help files the page benchmark times (tovel_help_bench, with TOVEL_HELP_BENCH_FILES) are
# the costliest within the page budget. TOVEL_HELP_DESKTOP=openbox or gnome runs the program in
# that desktop column instead of on a bare display.
set -euo pipefail

program=$(realpath "$1")
help_file=$(realpath "$2")
runs=${3:-5}

work=$(mktemp -d)
cleanup() {
    desktop_session_stop
    rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/desktop-session.sh"
desktop_session_start "${TOVEL_HELP_DESKTOP:-bare}" || exit 2
mkdir "$work/bin"
cp "$program" "$work/bin/tovel"
cp "$help_file" "$work/bin/tovel.HLP"
cd "$work"

# Runs COMMAND until it succeeds, for at most ten seconds.
within_ten_seconds() {
    local i
    for ((i = 0; i < 200; i++)); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}
held() { grep -qs -- '--- stopped by SIGSTOP ---' "$work/trace"; }

times=()
for ((run = 1; run <= runs; run++)); do
    rm -f "$work/trace"
    strace -f -qq -o "$work/trace" -P "$work/bin/tovel.HLP" -e trace=openat \
        -e inject=openat:signal=SIGSTOP:when=1 "$work/bin/tovel" >"$work/output" 2>&1 &
    traced=$!
    form=$(timeout 10 xdotool search --sync --onlyvisible --name '^tovel$' | head -n 1)
    xdotool windowfocus --sync "$form"
    xdotool key F1
    within_ten_seconds held || { echo "run $run: not held at the help file" >&2; exit 1; }
    pid=$(awk '/--- stopped by SIGSTOP ---/ { print $1; exit }' "$work/trace")
    kill -TERM "$pid"
    start=$(date +%s%N)
    kill -CONT "$pid"
    status=0
    wait "$traced" || status=$?
    end=$(date +%s%N)
    [ "$status" = 143 ] || { echo "run $run: exit status $status, expected 143" >&2; exit 1; }
    times+=($(((end - start) / 1000000)))
    echo "run $run: ended ${times[-1]} ms after it was let go with SIGTERM pending"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
echo "median: $median ms ($(basename "$help_file"), $runs runs)"
