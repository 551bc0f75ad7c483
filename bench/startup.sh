#!/usr/bin/env bash
# Start-up cost of the program against a plain Qt form with the same content (the nine labels,
# the fields with their first texts, the three buttons and the icon), both built with the same
# flags, on a private Xvfb display:
#   - time from launch until the window titled "tovel" is mapped (visible);
#   - peak resident memory of the process (ru_maxrss, what /usr/bin/time -f %M prints);
#   - CPU time the process had used when its window was mapped, which load on a shared machine
#     stretches far less than the wall-clock time.
# The runs are paired and alternate which of the two starts first, so that drift on a shared
# machine hits both alike. Prints both medians and their ratios, and whether the goal holds: the
# median of the paired ratios at most 1.03 for the time and for the memory.
#
#   bench/startup.sh [BUILD-DIR [RUNS]]     (defaults: build/pkg, 20; a Release build is meant)
#
# TOVEL_STARTUP_DESKTOP=openbox runs a window manager on the display (default: bare, none), so
# that the program's frame request to it is part of what is timed; gnome adds GNOME's platform
# theme, as the tests' desktop columns do; kwin runs KWin, which reports the frame only once it
# has mapped the window.
# Both start in the caller's language: LANG=de_DE.UTF-8 times a start that loads Qt's German.
# TOVEL_PROGRAM, TOVEL_MINIMAL_DIALOG and TOVEL_STARTUP_PROBE override the binaries' paths.
set -euo pipefail

build_dir=${1:-build/pkg}
runs=${2:-20}
program=${TOVEL_PROGRAM:-$build_dir/app/tovel}
minimal=${TOVEL_MINIMAL_DIALOG:-$build_dir/bench/startup/tovel_minimal_dialog}
probe=${TOVEL_STARTUP_PROBE:-$build_dir/bench/startup/tovel_startup_probe}
# How long each window stays up after it is mapped, so that the peak includes its first paint.
settle_ms=${TOVEL_STARTUP_SETTLE_MS:-300}
time_goal=1.03
memory_goal=1.03

for binary in "$program" "$minimal" "$probe"; do
    if [ ! -x "$binary" ]; then
        echo "Not built: $binary (build the tovel, tovel_minimal_dialog and" \
             "tovel_startup_probe targets)" >&2
        exit 2
    fi
done
program=$(realpath "$program")
minimal=$(realpath "$minimal")
probe=$(realpath "$probe")

work=$(mktemp -d)
cleanup() {
    desktop_session_stop
    rm -rf "$work"
}
trap cleanup EXIT

# The same display, window manager and session as the tests' desktop columns.
source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/desktop-session.sh"
desktop=${TOVEL_STARTUP_DESKTOP:-bare}
if [ "$desktop" = wayland ]; then
    echo "TOVEL_STARTUP_DESKTOP: bare, openbox, gnome or kwin (the probe watches X windows)" >&2
    exit 2
fi
desktop_session_start "$desktop" || exit 2
# Each run works in an empty folder and keeps nothing.
cd "$work"

measure() { # NAME BINARY: appends "MILLISECONDS PEAK-KIB CPU-MILLISECONDS" to $work/NAME
    local result
    result=$("$probe" tovel "$settle_ms" "$2")
    echo "${result% *}" >>"$work/$1"
}

# One unmeasured start of each fills the page cache and the font cache.
"$probe" tovel 0 "$program" >/dev/null
"$probe" tovel 0 "$minimal" >/dev/null

for ((run = 1; run <= runs; run++)); do
    if ((run % 2)); then
        measure program "$program"
        measure minimal "$minimal"
    else
        measure minimal "$minimal"
        measure program "$program"
    fi
done

median() { # COLUMN FILE
    cut -d' ' -f"$1" "$2" | sort -g |
        awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
paired_ratio_median() { # COLUMN: median over the runs of program / minimal
    paste -d' ' <(cut -d' ' -f"$1" "$work/program") <(cut -d' ' -f"$1" "$work/minimal") |
        awk '{ print $1 / $2 }' | sort -g |
        awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

minimum() { # COLUMN FILE
    cut -d' ' -f"$1" "$2" | sort -g | head -n 1
}

program_ms=$(median 1 "$work/program")
minimal_ms=$(median 1 "$work/minimal")
program_kib=$(median 2 "$work/program")
minimal_kib=$(median 2 "$work/minimal")
program_cpu=$(median 3 "$work/program")
minimal_cpu=$(median 3 "$work/minimal")

awk -v runs="$runs" -v pm="$program_ms" -v mm="$minimal_ms" -v pk="$program_kib" \
    -v mk="$minimal_kib" -v pc="$program_cpu" -v mc="$minimal_cpu" \
    -v ptr="$(paired_ratio_median 1)" -v pkr="$(paired_ratio_median 2)" \
    -v pcr="$(paired_ratio_median 3)" -v tg="$time_goal" -v mg="$memory_goal" \
    -v pmin="$(minimum 1 "$work/program")" -v mmin="$(minimum 1 "$work/minimal")" 'BEGIN {
    printf "%d paired runs\n", runs
    printf "%-24s %13s %14s %14s\n", "", "to visible", "peak memory", "CPU to visible"
    printf "%-24s %10.1f ms %10d KiB %11.1f ms\n", "tovel (median)", pm, pk, pc
    printf "%-24s %10.1f ms %10d KiB %11.1f ms\n", "plain form (median)", mm, mk, mc
    printf "%-24s %13.3f %14.3f %14.3f\n", "ratio of the medians", pm / mm, pk / mk, pc / mc
    printf "%-24s %13.3f %14.3f %14.3f\n", "median of paired ratios", ptr, pkr, pcr
    printf "%-24s %13.3f   (%.1f ms against %.1f ms: the least disturbed starts)\n",
           "ratio of the fastest", pmin / mmin, pmin, mmin
    printf "goal (paired): time <= %.2f: %s; memory <= %.2f: %s\n", tg,
           (ptr <= tg) ? "met" : "missed", mg, (pkr <= mg) ? "met" : "missed"
}'
