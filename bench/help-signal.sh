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
# the costliest within the page budget. TOVEL_DESKTOP_COLUMN=openbox or gnome runs the program
# in that desktop column of the tests instead of on a bare display.
source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/x-session.sh"
program=$(realpath "$1")
help_file=$(realpath "$2")
runs=${3:-5}
start_desktop

mkdir "$WORK/bin"
cp "$program" "$WORK/bin/tovel"
cp "$help_file" "$WORK/bin/tovel.HLP"
cd "$WORK"
held() { grep -qs -- '--- stopped by SIGSTOP ---' "$WORK/trace"; }

times=()
for ((run = 1; run <= runs; run++)); do
    rm -f "$WORK/trace"
    strace -f -qq -o "$WORK/trace" -P "$WORK/bin/tovel.HLP" -e trace=openat \
        -e inject=openat:signal=SIGSTOP:when=1 "$WORK/bin/tovel" >"$WORK/output" 2>&1 &
    traced=$!
    form=$(wait_window tovel) || fail "run $run: the form did not appear"
    wait_until 5 has_focus "$form" || fail "run $run: the form did not get the keyboard"
    keys F1
    wait_until 10 held || fail "run $run: not held at the help file"
    pid=$(awk '/--- stopped by SIGSTOP ---/ { print $1; exit }' "$WORK/trace")
    kill -TERM "$pid"
    start=$(date +%s%N)
    kill -CONT "$pid"
    status=0
    wait "$traced" || status=$?
    end=$(date +%s%N)
    [ "$status" = 143 ] || fail "run $run: exit status $status, expected 143"
    times+=($(((end - start) / 1000000)))
    echo "run $run: ended ${times[-1]} ms after it was let go with SIGTERM pending"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
echo "median: $median ms ($(basename "$help_file"), $runs runs)"
