#!/usr/bin/env bash
# Runs the tests of a TOVEL_SANITIZE build, where any AddressSanitizer, LeakSanitizer or
# UndefinedBehaviorSanitizer report ends the test that made it, and so fails it. Tests that
# run a separate build, the whole program from outside, a program under ptrace (which the
# leak checker cannot work under), or an installed package are left to
# the ordinary build, and so are the desktop columns (a real X server, window manager and GTK
# theme, whose libraries' leaks are not ours); the same tests run offscreen here.
# Usage: run-tests.sh BUILD_DIR [ctest options...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build_dir=$1
shift

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Leaks inside third-party libraries only; see the file.
export LSAN_OPTIONS="suppressions=$here/lsan-third-party.supp:print_suppressions=0"

exec ctest --test-dir "$build_dir" --output-on-failure \
    --label-exclude 'e2e|desktop|packaging|whole-program|separate-build|traced' "$@"
